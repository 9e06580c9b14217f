// The parts a verification is made of, on their own: a pass pumped with or
// without its producer running ahead delivers the same pieces in order and
// stops the same way; the structures kept from a written pass hold what
// they claim, and a plan that leaves a block unaccounted for is refused.

#include "engine/ImageTree.h"
#include "engine/IsoComparison.h"

#include <QTest>

#include <atomic>
#include <cstdlib>
#include <vector>

#include <libisofs/libisofs.h>

namespace {

// An image of `bytes` bytes whose byte i is (i / 7) % 251.
class PatternTree : public engine::ImageTree {
public:
    explicit PatternTree(qint64 bytes) : ImageTree(nullptr, nullptr), m_bytes(bytes) {}
    bool isBuilt() const override { return true; }
    qint64 size() const override { return m_bytes; }
    std::uint32_t startAddress() const override { return 0; }
    bool stream(const Sink &, QString &) override { return false; }
    void *createBurnSource(QString &) override { return nullptr; }
    QString takeFailureText() override { return {}; }
    qint64 fileCount() const override { return 0; }

    // Pumps the pattern; the pull fails at piece `failAt`, the sink stops
    // at piece `stopAt` (-1: never). The pieces the sink saw, by offset.
    bool run(bool ahead, int failAt, int stopAt, QList<qint64> &seen, int &pulls, QString &error)
    {
        qint64 produced = 0;
        std::atomic<int> pulled{0};
        const Pull pull = [&](char *buffer, qint64 length, QString &failure) {
            if (pulled++ == failAt) {
                failure = QStringLiteral("piece %1 unreadable").arg(failAt);
                return false;
            }
            for (qint64 i = 0; i < length; ++i)
                buffer[i] = char(((produced + i) / 7) % 251);
            produced += length;
            return true;
        };
        bool intact = true;
        const Sink sink = [&](const char *data, qint64 offset, qint64 length) {
            for (qint64 i = 0; i < length; ++i)
                intact = intact && data[i] == char(((offset + i) / 7) % 251);
            seen << offset;
            return seen.size() - 1 != stopAt;
        };
        const bool ok = ahead ? pumpAhead(pull, sink, error) : pump(pull, sink, error);
        pulls = pulled;
        return ok && intact;
    }

private:
    qint64 m_bytes;
};

// The bytes at `from` of an image whose byte i is i % 253: a slice of one
// long run, so that tens of megabytes are made quickly.
QByteArray pattern(qint64 from, qint64 length)
{
    static const QByteArray run = [] {
        QByteArray bytes(64 * 1024 + 253, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i % 253);
        return bytes;
    }();
    Q_ASSERT(length <= 64 * 1024);
    return run.mid(from % 253, length);
}

// Keeps a pass of `size` bytes taken in 64 KiB pieces; the producer opens
// its first file when the pieces reach `filesAt` (-1: never), running
// `ahead` bytes in front.
engine::KeptStructures keep(qint64 size, qint64 tail, qint64 filesAt, qint64 ahead)
{
    engine::KeptStructures kept;
    kept.begin(size, tail);
    const qint64 piece = 64 * 1024;
    for (qint64 at = 0; at < size; at += piece) {
        const qint64 length = qMin(piece, size - at);
        const QByteArray bytes = pattern(at, length);
        kept.take(bytes.constData(), at, length, filesAt >= 0 && at + length >= filesAt, ahead);
    }
    kept.finish(true);
    return kept;
}

} // namespace

class TestImageComparison : public QObject {
    Q_OBJECT
private slots:
    void pumpDeliversInOrder_data();
    void pumpDeliversInOrder();
    void keptStructuresHoldWhatTheyClaim();
    void coverageRefusesUnaccountedBlocks_data();
    void coverageRefusesUnaccountedBlocks();
};

void TestImageComparison::pumpDeliversInOrder_data()
{
    QTest::addColumn<bool>("ahead");
    QTest::addColumn<int>("failAt");
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("sunk");
    for (const bool ahead : {false, true}) {
        const char *how = ahead ? "ahead: " : "in turn: ";
        QTest::addRow("%severy piece, the last one short", how) << ahead << -1 << -1 << true << 10;
        QTest::addRow("%sa failing pull ends the pass with its text", how) << ahead << 3 << -1 << false << 3;
        QTest::addRow("%sa sink that stops ends the pulling", how) << ahead << -1 << 2 << false << 3;
        QTest::addRow("%sthe first pull failing", how) << ahead << 0 << -1 << false << 0;
    }
}

void TestImageComparison::pumpDeliversInOrder()
{
    QFETCH(bool, ahead);
    QFETCH(int, failAt);
    QFETCH(int, stopAt);
    QFETCH(bool, ok);
    QFETCH(int, sunk);
    PatternTree tree(9 * engine::ImageTree::kStreamPiece + 6144);
    QList<qint64> seen;
    int pulls = 0;
    QString error;
    QCOMPARE(tree.run(ahead, failAt, stopAt, seen, pulls, error), ok);
    QCOMPARE(seen.size(), sunk);
    for (int i = 0; i < seen.size(); ++i)
        QCOMPARE(seen[i], i * engine::ImageTree::kStreamPiece);
    if (failAt >= 0) {
        QCOMPARE(error, QStringLiteral("piece %1 unreadable").arg(failAt));
        QCOMPARE(pulls, failAt + 1); // nothing is pulled after a failure
    }
    if (stopAt >= 0) // the producer stops a few pieces ahead at most
        QVERIFY2(pulls <= stopAt + 1 + 3, qPrintable(QString::number(pulls)));
}

// The head is kept to where the producer may be once its first file is
// open; the tail is the image's last bytes; what was not kept is not made
// up, and a head still going at the limit is not kept at all.
void TestImageComparison::keptStructuresHoldWhatTheyClaim()
{
    const qint64 size = 8 << 20;
    engine::KeptStructures kept = keep(size, 300000, 1 << 20, 2 << 20);
    QVERIFY(kept.isComplete());
    QCOMPARE(kept.headEnd(), (1 << 20) + (2 << 20));
    QCOMPARE(kept.tailStart(), (size - 300000) / 2048 * 2048);
    QByteArray out(4096, 0);
    // Across the end of the head's first piece, and inside the tail.
    QVERIFY(kept.copy(65536 - 2048, out.data(), 4096));
    QCOMPARE(out, pattern(65536 - 2048, 4096));
    QVERIFY(kept.copy(size - 4096, out.data(), 4096));
    QCOMPARE(out, pattern(size - 4096, 4096));
    // Between them nothing was kept, nor across the head's end.
    QVERIFY(!kept.copy(4 << 20, out.data(), 4096));
    QVERIFY(!kept.copy(kept.headEnd() - 2048, out.data(), 4096));

    // A small image whose producer never opened a file is kept whole.
    engine::KeptStructures small = keep(1 << 20, 4096, -1, 0);
    QVERIFY(small.isComplete());
    QCOMPARE(small.headEnd(), 1 << 20);

    // Structures longer than anything kept: nothing, not the limit's worth.
    engine::KeptStructures endless = keep(40 << 20, 4096, -1, 0);
    QVERIFY(!endless.isComplete());
    QCOMPARE(endless.headEnd(), 0);
    QVERIFY(!endless.copy((40 << 20) - 4096, out.data(), 4096));

    // A pass that did not reach its end keeps nothing.
    engine::KeptStructures broken;
    broken.begin(size, 4096);
    broken.take(out.constData(), 0, 4096, true, 0);
    broken.finish(false);
    QVERIFY(!broken.isComplete());
    QVERIFY(!broken.copy(0, out.data(), 2048));
}

void TestImageComparison::coverageRefusesUnaccountedBlocks_data()
{
    // An image of 4096 blocks whose head is kept to block 100 and whose
    // tail from block 4000; files given as (first, blocks) pairs.
    QTest::addColumn<QList<qint64>>("files");
    QTest::addColumn<bool>("covered");
    QTest::newRow("files from the head to the tail") << QList<qint64>{90, 1000, 1090, 2950} << true;
    QTest::newRow("gaps inside the head and the tail") << QList<qint64>{10, 5, 15, 3990, 4010, 20} << true;
    QTest::newRow("a gap between files") << QList<qint64>{90, 1000, 1100, 2950} << false;
    QTest::newRow("a gap after the head") << QList<qint64>{150, 3900} << false;
    QTest::newRow("a gap before the tail") << QList<qint64>{90, 3000} << false;
    QTest::newRow("overlapping files") << QList<qint64>{90, 1000, 1000, 3000} << false;
    QTest::newRow("a file past the image's end") << QList<qint64>{90, 4100} << false;
    QTest::newRow("no files, a gap in the middle") << QList<qint64>{} << false;
}

void TestImageComparison::coverageRefusesUnaccountedBlocks()
{
    QFETCH(QList<qint64>, files);
    QFETCH(bool, covered);
    const qint64 size = 4096 * 2048;
    // The head runs to where the producer may be when the first file opens.
    engine::KeptStructures kept = keep(size, 96 * 2048, 36 * 2048, 36 * 2048);
    QCOMPARE(kept.headEnd(), 100 * 2048);
    QCOMPARE(kept.tailStart(), 4000 * 2048);
    // Any file node will do: coverage asks only that each extent has one.
    IsoImage *image = nullptr;
    QCOMPARE(iso_image_new("", &image), 1);
    IsoStream *stream = nullptr;
    QVERIFY(iso_memory_stream_new(static_cast<unsigned char *>(std::malloc(1)), 1, &stream) >= 0);
    IsoFile *file = nullptr;
    QVERIFY(iso_tree_add_new_file(iso_image_get_root(image), "f", stream, &file) >= 0);
    iso_stream_unref(stream);
    std::vector<engine::IsoExtent> extents;
    for (int i = 0; i + 1 < files.size(); i += 2)
        extents.push_back({files[i], files[i + 1], 0, QString(), reinterpret_cast<IsoNode *>(file)});
    QCOMPARE(engine::DirectPass::covers(extents, kept, size), covered);
    // An extent without a file of the tree is never covered.
    if (!extents.empty()) {
        extents.front().node = nullptr;
        QVERIFY(!engine::DirectPass::covers(extents, kept, size));
    }
    iso_image_unref(image);
}

QTEST_GUILESS_MAIN(TestImageComparison)
#include "test_image_comparison.moc"
