// libisofs' MD5 calls as the program defines them: the sums libisofs gets
// are MD5's whatever the size and however the data comes, with the workers
// held or not; a clone gives the sum so far while the original goes on;
// libisofs itself reaches these definitions (its MD5 records would
// otherwise be computed by its own, on its writer thread); and the workers
// stop once nothing holds them.

#include "engine/IsoMd5.h"
#include "support/Threads.h"

#include <QCryptographicHash>
#include <QTest>

#include <libisofs/libisofs.h>

namespace {

// Bytes with no period a sum taken over the wrong stretch could hide in.
QByteArray pattern(qsizetype size, std::uint64_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        bytes[i] = char(seed >> 56);
    }
    return bytes;
}

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

// Feeds `bytes` to `context` in pieces of `step` bytes, as libisofs does
// (2048 for image blocks).
bool feed(void *context, const QByteArray &bytes, qsizetype step)
{
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        const int length = int(qMin(step, bytes.size() - at));
        if (iso_md5_compute(context, const_cast<char *>(bytes.constData()) + at, length) != 1)
            return false;
    }
    return true;
}

QByteArray end(void *&context)
{
    char result[16] = {};
    return iso_md5_end(&context, result) == 1 ? QByteArray(result, 16) : QByteArray();
}

} // namespace

class TestIsoMd5 : public QObject {
    Q_OBJECT
private slots:
    void sumsAreMd5s_data();
    void sumsAreMd5s();
    void cloneGivesTheSumSoFar();
    void libisofsReachesTheseSums();
    void workersStopWhenLetGo();
};

void TestIsoMd5::sumsAreMd5s_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<qsizetype>("step");
    QTest::addColumn<bool>("held");
    // Around the point where a sum goes to the workers (512 KiB), and far
    // enough past it that the caller waits for them.
    QTest::newRow("nothing") << qsizetype(0) << qsizetype(2048) << true;
    QTest::newRow("one block") << qsizetype(2048) << qsizetype(2048) << true;
    QTest::newRow("small, odd pieces") << qsizetype(100001) << qsizetype(777) << true;
    QTest::newRow("just below hand-over") << qsizetype(512 * 1024) << qsizetype(2048) << true;
    QTest::newRow("just past hand-over") << qsizetype(512 * 1024 + 1) << qsizetype(2048) << true;
    QTest::newRow("odd pieces past hand-over")
        << qsizetype(3 * 1024 * 1024 + 5) << qsizetype(99999) << true;
    QTest::newRow("many pieces waiting") << qsizetype(24 * 1024 * 1024 + 17) << qsizetype(2048) << true;
    QTest::newRow("one large piece")
        << qsizetype(5 * 1024 * 1024) << qsizetype(5 * 1024 * 1024) << true;
    QTest::newRow("workers not held") << qsizetype(3 * 1024 * 1024 + 5) << qsizetype(2048) << false;
}

// Two sums fed in turns, like the session's and a file's: each is its own.
void TestIsoMd5::sumsAreMd5s()
{
    QFETCH(qsizetype, size);
    QFETCH(qsizetype, step);
    QFETCH(bool, held);
    const std::shared_ptr<void> workers = held ? engine::holdIsoMd5Workers() : nullptr;
    const engine::IsoMd5Counts before = engine::isoMd5Counts();
    const QByteArray first = pattern(size, 1), second = pattern(size / 2 + 3, 2);
    void *a = nullptr;
    void *b = nullptr;
    QCOMPARE(iso_md5_start(&a), 1);
    QCOMPARE(iso_md5_start(&b), 1);
    for (qsizetype at = 0; at < qMax(first.size(), second.size()); at += step) {
        if (at < first.size())
            QVERIFY(feed(a, first.mid(at, step), step));
        if (at < second.size())
            QVERIFY(feed(b, second.mid(at, step), step));
    }
    QCOMPARE(end(a).toHex(), md5(first).toHex());
    QCOMPARE(end(b).toHex(), md5(second).toHex());
    QVERIFY(a == nullptr && b == nullptr);
    const int handedOff = (first.size() > 512 * 1024) + (second.size() > 512 * 1024);
    QCOMPARE(engine::isoMd5Counts().handedOff - before.handedOff, held ? handedOff : 0);

    // Starting again over a context drops what it held.
    QCOMPARE(iso_md5_start(&a), 1);
    QVERIFY(feed(a, first, step));
    QCOMPARE(iso_md5_start(&a), 1);
    QVERIFY(feed(a, second, step));
    QCOMPARE(end(a).toHex(), md5(second).toHex());

    char result[16];
    QVERIFY(iso_md5_compute(nullptr, result, 16) < 0);
    QVERIFY(iso_md5_end(&a, result) < 0);
}

// libisofs takes the sum of the image so far at its checksum tags: a clone,
// ended at once, while the original goes on.
void TestIsoMd5::cloneGivesTheSumSoFar()
{
    const std::shared_ptr<void> workers = engine::holdIsoMd5Workers();
    const QByteArray bytes = pattern(9 * 1024 * 1024 + 2047, 3);
    void *session = nullptr;
    QCOMPARE(iso_md5_start(&session), 1);
    QList<qsizetype> cuts{4096, 600 * 1024, 7 * 1024 * 1024 + 1, bytes.size()};
    qsizetype done = 0;
    for (const qsizetype cut : cuts) {
        QVERIFY(feed(session, bytes.mid(done, cut - done), 2048));
        done = cut;
        void *tag = nullptr;
        QCOMPARE(iso_md5_clone(session, &tag), 1);
        QCOMPARE(end(tag).toHex(), md5(bytes.left(cut)).toHex());
    }
    QVERIFY(feed(session, "tail", 4));
    QCOMPARE(end(session).toHex(), md5(bytes + "tail").toHex());
    void *none = nullptr;
    QVERIFY(iso_md5_clone(nullptr, &none) < 0);
}

// A file's MD5 made by libisofs itself comes through these definitions,
// and comes out right.
void TestIsoMd5::libisofsReachesTheseSums()
{
    const std::shared_ptr<void> workers = engine::holdIsoMd5Workers();
    QVERIFY(iso_init() >= 0);
    IsoImage *image = nullptr;
    QVERIFY(iso_image_new("md5", &image) >= 0);
    const QByteArray bytes = pattern(2 * 1024 * 1024 + 100, 4);
    auto *buffer = static_cast<unsigned char *>(malloc(size_t(bytes.size()))); // the stream frees it
    memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    IsoStream *stream = nullptr;
    QVERIFY(iso_memory_stream_new(buffer, size_t(bytes.size()), &stream) >= 0);
    IsoFile *file = nullptr;
    QVERIFY(iso_image_add_new_file(image, iso_image_get_root(image), "data.bin", stream, &file) >= 0);

    const engine::IsoMd5Counts before = engine::isoMd5Counts();
    QVERIFY(iso_file_make_md5(file, 0) >= 0);
    const engine::IsoMd5Counts after = engine::isoMd5Counts();
    char sum[16] = {};
    QCOMPARE(iso_file_get_md5(image, file, sum, 0), 1);
    QCOMPARE(QByteArray(sum, 16).toHex(), md5(bytes).toHex());
    QCOMPARE(after.contexts, before.contexts + 1);
    QCOMPARE(after.handedOff, before.handedOff + 1);
    iso_image_unref(image);
    iso_finish();
}

// The workers run while held, or while a sum handed over to them is not
// ended; after that no thread of theirs is left.
void TestIsoMd5::workersStopWhenLetGo()
{
    const int before = threads::threadCount();
    std::shared_ptr<void> workers = engine::holdIsoMd5Workers();
    QCOMPARE(threads::threadCount(), before + 2);
    QCOMPARE(engine::holdIsoMd5Workers(), workers); // one set, whoever holds it

    const QByteArray bytes = pattern(2 * 1024 * 1024, 5);
    void *sum = nullptr;
    QCOMPARE(iso_md5_start(&sum), 1);
    QVERIFY(feed(sum, bytes, 2048));
    workers.reset();
    QCOMPARE(threads::threadCount(), before + 2); // the sum still holds them
    QVERIFY(feed(sum, bytes, 2048));
    QCOMPARE(end(sum).toHex(), md5(bytes + bytes).toHex());
    QCOMPARE(threads::threadCount(), before);
}

QTEST_GUILESS_MAIN(TestIsoMd5)
#include "test_iso_md5.moc"
