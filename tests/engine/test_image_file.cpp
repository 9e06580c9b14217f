// Image files written past the page cache: whatever the pieces' lengths,
// addresses and memory, the file holds exactly the bytes written, what lay
// before the write start stays, pieces that could go direct left no pages
// in the cache, and a disk that refuses is named with its reason.

#include "engine/ImageFile.h"
#include "support/PageCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using engine::ImageFile;

ImageFile::AlignedMemory alignedPattern(qint64 length, int seed)
{
    ImageFile::AlignedMemory memory = ImageFile::alignedMemory(length);
    for (qint64 i = 0; i < length; ++i)
        memory.get()[i] = char((i * 7 + seed) % 251);
    return memory;
}

} // namespace

class TestImageFile : public QObject {
    Q_OBJECT
private slots:
    void holdsWhatWasWritten_data();
    void holdsWhatWasWritten();
    void directPiecesSkipTheCache();
    void refusalIsNamed();
    void cancelLeavesAPrefix();
};

void TestImageFile::holdsWhatWasWritten_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QList<qint64>>("pieces");
    QTest::addColumn<int>("misalign"); // bytes the pieces' memory is off alignment
    QTest::addColumn<bool>("queued");  // handed to the writing thread

    QTest::newRow("whole disk blocks, then a tail of one sector")
        << true << qint64(0) << QList<qint64>{65536, 65536, 2048} << 0 << false;
    QTest::newRow("a session that starts inside a disk block")
        << true << qint64(2048) << QList<qint64>{65536, 4096} << 0 << false;
    QTest::newRow("pieces in memory that is not aligned")
        << true << qint64(0) << QList<qint64>{8192, 8192} << 1 << false;
    QTest::newRow("a short piece before aligned ones")
        << true << qint64(0) << QList<qint64>{2048, 2048, 65536} << 0 << false;
    QTest::newRow("through the cache")
        << false << qint64(4096) << QList<qint64>{65536, 2048} << 0 << false;
    // More pieces than the thread holds at once, growing and shrinking, so
    // that its buffers are reused for other lengths.
    QTest::newRow("queued, in order")
        << true << qint64(0)
        << QList<qint64>{4096, 1 << 20, 8192, 1 << 20, 65536, 4096, 1 << 19, 2048, 4096} << 0
        << true;
    QTest::newRow("queued, from inside a disk block, unaligned memory")
        << true << qint64(2048) << QList<qint64>{65536, 65536, 65536, 65536, 65536, 6144} << 3
        << true;
}

void TestImageFile::holdsWhatWasWritten()
{
    QFETCH(bool, direct);
    QFETCH(qint64, offset);
    QFETCH(QList<qint64>, pieces);
    QFETCH(int, misalign);
    QFETCH(bool, queued);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("disc.iso"));
    // An earlier session lies before the write start and must stay.
    const QByteArray before(int(offset), 'E');
    {
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        QCOMPARE(earlier.write(before), qint64(before.size()));
    }

    ImageFile image;
    QString error;
    QVERIFY2(image.open(path, offset, direct, error), qPrintable(error));
    QByteArray expected = before;
    int seed = 1;
    for (const qint64 length : pieces) {
        auto memory = alignedPattern(length + misalign, seed++);
        const char *data = memory.get() + misalign;
        QVERIFY2(queued ? image.queue(data, length, error) : image.write(data, length, error),
                 qPrintable(error));
        expected.append(data, length); // the memory goes now: queue() copied it
    }
    QVERIFY2(image.close(error), qPrintable(error));

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), expected);
}

void TestImageFile::directPiecesSkipTheCache()
{
    QTemporaryDir folder;
    if (!pagecache::takesDirectWrites(folder.path()))
        QSKIP("The temporary folder's file system takes no direct writes");
    const QString path = folder.filePath(QStringLiteral("disc.iso"));
    const qint64 whole = 16 * ImageFile::kDirectAlignment;
    auto memory = alignedPattern(whole + 2048, 3);

    ImageFile image;
    QString error;
    QVERIFY(image.open(path, 0, true, error));
    QVERIFY(image.write(memory.get(), whole, error));
    QVERIFY(image.isDirect());
    // A piece ending off alignment goes direct up to its last whole unit;
    // only its tail passes through the cache.
    QVERIFY(image.write(memory.get(), whole + 2048, error));
    QVERIFY(!image.isDirect());
    QVERIFY(image.close(error));

    const QList<bool> cached = pagecache::cachedPages(path);
    QCOMPARE(cached.size(), 33);
    QCOMPARE(cached.count(true), 1);
    QVERIFY(cached.last());
}

void TestImageFile::refusalIsNamed()
{
    ImageFile image;
    QString error;
    QVERIFY2(image.open(QStringLiteral("/dev/full"), 0, true, error), qPrintable(error));
    auto memory = alignedPattern(65536, 5);
    QVERIFY(!image.write(memory.get(), 65536, error));
    QCOMPARE(error, QStringLiteral("Cannot write the image /dev/full: No space left on device"));

    // Queued, the refusal comes at a later queue() or at close().
    ImageFile behind;
    QVERIFY(behind.open(QStringLiteral("/dev/full"), 0, true, error));
    error.clear();
    bool refused = false;
    for (int i = 0; i < 20 && !refused; ++i)
        refused = !behind.queue(memory.get(), 65536, error);
    if (!refused)
        refused = !behind.close(error);
    QVERIFY(refused);
    QCOMPARE(error, QStringLiteral("Cannot write the image /dev/full: No space left on device"));

    QTemporaryDir folder;
    ImageFile nowhere;
    QVERIFY(!nowhere.open(folder.filePath(QStringLiteral("missing/disc.iso")), 0, true, error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write the image ")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("No such file or directory")), qPrintable(error));
}

void TestImageFile::cancelLeavesAPrefix()
{
    // A cancelled burn lets the file go without close(): it stops at once,
    // and what reached the file is the front of what was queued.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("disc.iso"));
    QByteArray expected;
    {
        ImageFile image;
        QString error;
        QVERIFY(image.open(path, 0, true, error));
        for (int i = 0; i < 12; ++i) {
            auto memory = alignedPattern(1 << 20, i);
            QVERIFY(image.queue(memory.get(), 1 << 20, error));
            expected.append(memory.get(), 1 << 20);
        }
    }
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray held = written.readAll();
    QVERIFY(held.size() <= expected.size());
    QVERIFY(held == expected.left(held.size()));
}

QTEST_GUILESS_MAIN(TestImageFile)
#include "test_image_file.moc"
