// Image files written past the page cache: whatever the pieces' lengths,
// addresses and memory, the file holds exactly the bytes written, what lay
// before the write start stays, pieces that could go direct left no pages
// in the cache, and a disk that refuses is named with its reason.

#include "engine/ImageFile.h"
#include "support/PageCache.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {

using engine::ImageFile;

struct Free {
    void operator()(char *memory) const { std::free(memory); }
};

std::unique_ptr<char, Free> alignedPattern(qint64 length, int seed)
{
    const qint64 alignment = ImageFile::kDirectAlignment;
    const qint64 rounded = (length + alignment - 1) / alignment * alignment;
    std::unique_ptr<char, Free> memory(
        static_cast<char *>(std::aligned_alloc(size_t(alignment), size_t(rounded))));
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
};

void TestImageFile::holdsWhatWasWritten_data()
{
    QTest::addColumn<bool>("direct");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<QList<qint64>>("pieces");
    QTest::addColumn<int>("misalign"); // bytes the pieces' memory is off alignment

    QTest::newRow("whole disk blocks, then a tail of one sector")
        << true << qint64(0) << QList<qint64>{65536, 65536, 2048} << 0;
    QTest::newRow("a session that starts inside a disk block")
        << true << qint64(2048) << QList<qint64>{65536, 4096} << 0;
    QTest::newRow("pieces in memory that is not aligned")
        << true << qint64(0) << QList<qint64>{8192, 8192} << 1;
    QTest::newRow("a short piece before aligned ones")
        << true << qint64(0) << QList<qint64>{2048, 2048, 65536} << 0;
    QTest::newRow("through the cache") << false << qint64(4096) << QList<qint64>{65536, 2048} << 0;
}

void TestImageFile::holdsWhatWasWritten()
{
    QFETCH(bool, direct);
    QFETCH(qint64, offset);
    QFETCH(QList<qint64>, pieces);
    QFETCH(int, misalign);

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
        QVERIFY2(image.write(data, length, error), qPrintable(error));
        expected.append(data, length);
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
    QVERIFY(image.write(memory.get() + whole, 2048, error)); // the tail goes through the cache
    QVERIFY(!image.isDirect());
    QVERIFY(image.close(error));

    const QList<bool> cached = pagecache::cachedPages(path);
    QCOMPARE(cached.size(), 17);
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

    QTemporaryDir folder;
    ImageFile nowhere;
    QVERIFY(!nowhere.open(folder.filePath(QStringLiteral("missing/disc.iso")), 0, true, error));
    QVERIFY2(error.startsWith(QStringLiteral("Cannot write the image ")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("No such file or directory")), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestImageFile)
#include "test_image_file.moc"
