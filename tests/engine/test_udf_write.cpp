// UDF volumes from our writer, checked by readers we did not write: the
// strict structure checker, udfinfo, 7-Zip, libudfread, udfdump, libcdio,
// and isoinfo/7-Zip on the ISO 9660 side of bridge volumes.

#include "engine/DiscEngine.h"
#include "engine/UdfImage.h"
#include "engine/udf/ImageProducer.h"
#include "engine/udf/Volume.h"
#include "support/PageCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

namespace {

// One binary gibibyte (1073741824 bytes), the unit for the large sparse sources.
constexpr qint64 kGiB = 1024LL * 1024 * 1024;

// Creates missing parent folders first, so callers can name nested paths directly. It succeeds
// only if every byte was written; an empty array gives an empty file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A sparse file of `size` bytes with a marker at its start, at `middle` and at its end.
bool writeSparseFile(const QString &path, qint64 size, qint64 middle)
{
    QFile file(path);
    // resize() sets the length without writing data, so everything but the markers stays unwritten
    // (a hole where the filesystem allows).
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        return false;
    // Each marker is 16 bytes: the decimal offset padded with '#', e.g. "0###############" at 0.
    // The last marker starts at size-16, so it ends on the final byte and a truncated read-back
    // would miss it.
    for (qint64 at : {qint64(0), middle, size - 16}) {
        if (!file.seek(at) || file.write(QByteArray::number(at).leftJustified(16, '#')) != 16)
            return false;
    }
    return true;
}

// Runs `command` through `bash -c` and waits for it with no time limit. It returns stdout followed
// by stderr, as two blocks rather than interleaved. LC_ALL is pinned so tool messages match the
// English phrases the tests look for. UDF_TOOLS_BIN points at udf-tools-bin under the current
// working folder, which the command strings reach as "$UDF_TOOLS_BIN/...".
QString run(const QString &command, int *exitCode)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("UDF_TOOLS_BIN"), QDir::current().absoluteFilePath(QStringLiteral("udf-tools-bin")));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("bash"), {QStringLiteral("-c"), command});
    process.waitForFinished(-1);
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Wraps `text` in single quotes for bash by turning each quote into close-quote, escaped quote,
// reopen. For example, it's becomes 'it'\''s', so paths with spaces, quotes or non-ASCII letters
// reach the tools as one word.
QString quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1String("'"), QLatin1String("'\\''"))
        + QLatin1Char('\'');
}

// PELLANDRA_UDF_TOOLS is a build-time macro, so the script is found wherever the test runs from.
QString verifyScript()
{
    return QStringLiteral(PELLANDRA_UDF_TOOLS "/verify_image.sh");
}

// Mirrors the folder `path` into `folder` of a UDF tree.
bool addTree(udf::Node &folder, const QString &path, std::string &error)
{
    // Hidden entries are included and the listing is sorted by name, so the UDF tree gets children
    // in the same order on every run.
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const std::u16string name = entry.fileName().toStdU16String();
        if (entry.isDir()) {
            udf::Node *child = udf::Tree::addFolder(folder, name, error);
            // A null child means addFolder refused the name and left its reason in `error`. The
            // first failure anywhere stops the whole walk, and that text is returned unchanged.
            if (!child || !addTree(*child, entry.filePath(), error))
                return false;
        } else if (!udf::Tree::addFile(folder, name, QFile::encodeName(entry.filePath()).toStdString(),
                                       error)) {
            return false;
        }
    }
    return true;
}

// Builds a fresh Tree mirroring `source` and plans a Volume from it. On failure it returns null
// with the reason in `error`. `options` is taken by value, so the prefix filled in below never
// reaches the caller.
std::shared_ptr<const udf::Volume> planFolder(const QString &source, udf::VolumeOptions options,
                                              QString &error)
{
    auto tree = std::make_shared<udf::Tree>();
    std::string text;
    if (!addTree(tree->root(), source, text)) {
        error = QString::fromStdString(text);
        return nullptr;
    }
    // A fixed prefix stands in when none was given. sameInputGivesSameBytes plans one folder twice
    // with an empty prefix and expects identical bytes.
    if (options.volumeSetPrefix.empty())
        options.volumeSetPrefix = "0123456789ABCDEF";
    auto volume = udf::Volume::plan(tree, std::move(options), text);
    if (!volume)
        error = QString::fromStdString(text);
    return volume;
}

// Produces the volume into `image`, leaving whole zero pieces as holes so
// that multi-gigabyte sparse sources stay cheap. Returns the error text.
QString produce(const std::shared_ptr<const udf::Volume> &volume, const QString &image)
{
    // Raw POSIX calls are used so that lseek past unwritten ranges can leave holes, which a QFile
    // write would not do.
    const int out = ::open(QFile::encodeName(image).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0)
        return QStringLiteral("cannot create the image");
    udf::ImageProducer producer(volume);
    // One 1 MiB piece is read per pass; only a full piece that is entirely zero becomes a hole.
    QByteArray piece(1 << 20, Qt::Uninitialized);
    const QByteArray zeros(piece.size(), '\0');
    std::string error;
    // Runs until the producer reaches the planned size, so the last piece may be shorter than 1
    // MiB. That short tail is always written, never skipped.
    while (producer.position() < volume->sizeInBytes()) {
        const std::uint64_t length = std::min<std::uint64_t>(std::uint64_t(piece.size()),
                                                             volume->sizeInBytes() - producer.position());
        // A failed read leaves its reason in `error` and ends the loop. ftruncate below then cuts
        // the file at the position reached.
        if (!producer.read(piece.data(), length, error))
            break;
        const bool hole = length == std::uint64_t(piece.size()) && piece == zeros;
        // A hole only moves the file offset, and nothing gets written there.
        if (hole ? ::lseek(out, off_t(length), SEEK_CUR) < 0
                 : ::write(out, piece.constData(), length) != ssize_t(length)) {
            error = "cannot write the image";
            break;
        }
    }
    // Needed when the image ends in a hole: lseek alone does not extend the file, so without this
    // step the file would be shorter than sizeInBytes(). A write error reported earlier takes
    // priority over this one.
    if (::ftruncate(out, off_t(producer.position())) != 0 && error.empty())
        error = "cannot size the image";
    ::close(out);
    return QString::fromStdString(error);
}

// The numeric value of each shape is passed as test data and names its source folder, e.g.
// SmallSizes is 2, giving "src-2".
enum Shape { Empty, OneEmptyFile, SmallSizes, OverOneGiB, ManyEntries, DeepNesting, Names, OnlyFolders };

// Builds the sample tree for `shape` under `root`. A failing QVERIFY returns from populate only,
// but the test is already marked failed.
void populate(const QString &root, Shape shape)
{
    QDir().mkpath(root);
    switch (shape) {
    case Empty:
        break;
    case OneEmptyFile:
        QVERIFY(writeFile(root + "/empty.txt", {}));
        break;
    case SmallSizes:
        // Sizes sit just below, at and above one 2048-byte block. Each file repeats one letter,
        // 'a' + size % 26: 2048 % 26 = 20 gives 'u', and 1 gives 'b'.
        for (int size : {1, 2047, 2048, 2049})
            QVERIFY(writeFile(root + QStringLiteral("/size-%1.bin").arg(size), QByteArray(size, char('a' + size % 26))));
        QVERIFY(writeFile(root + "/sub/inner.txt", "inner"));
        QVERIFY(writeFile(root + "/sub/empty", {}));
        break;
    case OverOneGiB:
        // 1 GiB + 1 byte, with the middle marker 2048 bytes before the 1 GiB mark. The small file
        // after it must still be placed and read correctly.
        QVERIFY(writeSparseFile(root + "/big.bin", kGiB + 1, kGiB - 2048));
        QVERIFY(writeFile(root + "/after.txt", "behind the big file"));
        break;
    case ManyEntries:
        // 300 files with long names in one folder, so its directory takes several blocks.
        for (int i = 0; i < 300; ++i)
            QVERIFY(writeFile(root + QStringLiteral("/many/entry-with-a-longer-name-%1.txt").arg(i),
                              QByteArray::number(i)));
        break;
    case DeepNesting: {
        QString path = root;
        // Each of the 20 levels holds a file containing its level number, so every depth is
        // checked by content.
        for (int level = 1; level <= 20; ++level) {
            path += QStringLiteral("/level%1").arg(level);
            QVERIFY(writeFile(path + "/file.txt", QByteArray::number(level)));
        }
        break;
    }
    case Names:
        for (const char *name : {"café au lait.txt", "Привет мир.txt", "日本語のファイル.txt",
                                 "Ελληνικά", "UPPER and lower"})
            QVERIFY(writeFile(root + "/" + QString::fromUtf8(name), QByteArray(name)));
        // In UDF's dstring encoding, one compression byte plus 254 eight-bit characters fills 255
        // bytes. Below, 127 sixteen-bit characters (U+0436 each) fill the same 255.
        QVERIFY(writeFile(root + "/" + QString(254, QLatin1Char('x')), "longest latin name"));
        QVERIFY(writeFile(root + "/" + QString(127, QChar(0x436)), "longest cyrillic name"));
        QVERIFY(writeFile(root + "/" + QString::fromUtf8("Ünïcödé folder/ß.txt"), "sharp s"));
        break;
    case OnlyFolders:
        // Two folders with no files, one of them nested, so only directory structures are written.
        QVERIFY(QDir().mkpath(root + "/a/b"));
        QVERIFY(QDir().mkpath(root + "/c"));
        break;
    }
}

// Hex SHA-256 of the file, or an empty array if it cannot be opened or read.
QByteArray sha(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

// The engine's UDF volume, with its ISO 9660 bridge, of the files at the
// top of `source` in name order; with `checksums`, carrying a SHA256SUMS.
// Released with the object.
struct EngineVolume {
    // Created root, then volume, then tree. The destructor releases them in reverse order, the
    // tree first.
    DiscEngineHandle root = nullptr, volume = nullptr, tree = nullptr;

    EngineVolume() = default;
    EngineVolume(const EngineVolume &) = delete;
    EngineVolume &operator=(const EngineVolume &) = delete;
    ~EngineVolume()
    {
        DiscEngine_Destroy(&tree);
        DiscEngine_Destroy(&volume);
        DiscEngine_Destroy(&root);
    }
    // Only plain files at the top of `source` are added; subfolders are ignored. The root is
    // created without a result check, but a failing file or checksum-list call ends make() with
    // false. The handles made so far are left to the destructor.
    bool make(const QString &source, const char16_t *label, bool checksums)
    {
        DiscEngine_UDF2_DirectoryRootCreate(&root, nullptr);
        for (const QString &name : QDir(source).entryList(QDir::Files, QDir::Name)) {
            DiscEngineNode file = nullptr;
            if (DiscEngine_UDF2_FileUnicodeCreate(&file, name.toStdU16String().c_str(),
                                                  (source + "/" + name).toStdU16String().c_str(),
                                                  nullptr, root)
                != 0)
                return false;
        }
        // The checksum list is attached to the root before the volume is planned from it.
        if (checksums && DiscEngine_UDF2_ChecksumListCreate(root) != 0)
            return false;
        const unsigned char stamp[DISCENGINE_UDF_TIMESTAMP_SIZE] = {0xEA, 0x07, 12, 12, 17,
                                                                    0,    0,    0,  0,  0};
        return DiscEngine_UDF2_VolumeUnicodeCreate(&volume, root, label, 1, 0, stamp, 5, 0) == 0
            && DiscEngine_UDF2_ISO9660FileTreeCreate(&tree, volume) == 0;
    }
};

// A recorder of drives.json opened through the engine, with the buffers its
// calls report into, and let go when the test leaves.
struct EngineRecorder {
    // Output buffers that every device call fills in turn. After a failed call, `message` holds
    // the text the tests search.
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    DiscEngineHandle device = nullptr;

    EngineRecorder() = default;
    EngineRecorder(const EngineRecorder &) = delete;
    EngineRecorder &operator=(const EngineRecorder &) = delete;
    ~EngineRecorder() { DiscEngine_Destroy(&device); }
    // `name` picks one of the virtual drives described in drives.json, which initTestCase writes.
    // The handle is kept in `device` until the destructor frees it.
    bool open(const char *name)
    {
        return DiscEngine_CdvdVadiduGrabber_CreateEx(&device, message, sizeof message, &status, sense,
                                                     nullptr, nullptr, name, 0)
            == 0;
    }
    // One real (not test) write, the disc left open for another session; 0
    // when it was written.
    int write(DiscEngineHandle tree)
    {
        return DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, message, sizeof message,
                                                                &status, sense, tree, 0, 0, 0, 1, 5);
    }
    // `verified` is filled in by the engine; a passing run in these tests reports 100.
    int verify(DiscEngineHandle tree, int &verified)
    {
        return DiscEngine_CdvdVadiduGrabber_VerifyTree(device, message, sizeof message, &status, sense,
                                                       tree, 0, &verified, 100);
    }
};

} // namespace

class TestUdfWrite : public QObject {
    Q_OBJECT
private slots:
    // KEEP_IMAGES=1 leaves the images and sources behind for a look.
    void initTestCase();
    void everyReaderAgrees_data();
    void everyReaderAgrees();
    void fileOverFourGiBReadsBackWhole();
    void sameInputGivesSameBytes();
    void checkerCatchesBrokenImages();
    void sourceThatChangedFailsTheImage();
    void filesFromSeveralFoldersKeepTheirSources();
    void caseTwinsAreRefused();
    void burnsThroughLibburnAndRefusesAppending();
    void verifyNamesTheAlteredFile();
    void summedBurnStopsAtAChangedSource();

private:
    // The images here are sparse (see produce()), their sources too.
    QTemporaryDir m_dir{pagecache::sparseFolder() + QStringLiteral("/udf-write-XXXXXX")};
};

void TestUdfWrite::everyReaderAgrees_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<bool>("revision201");
    QTest::newRow("empty tree, bridge") << int(Empty) << true << false;
    QTest::newRow("empty tree, UDF only") << int(Empty) << false << false;
    QTest::newRow("one empty file, bridge") << int(OneEmptyFile) << true << false;
    QTest::newRow("only folders, bridge") << int(OnlyFolders) << true << false;
    QTest::newRow("sizes around a block") << int(SmallSizes) << true << false;
    QTest::newRow("sizes around a block, 2.01, UDF only") << int(SmallSizes) << false << true;
    QTest::newRow("just over 1 GiB") << int(OverOneGiB) << true << true;
    QTest::newRow("300 entries in a folder") << int(ManyEntries) << true << false;
    QTest::newRow("20 levels") << int(DeepNesting) << true << false;
    QTest::newRow("names, bridge") << int(Names) << true << false;
    QTest::newRow("names, 2.01, UDF only") << int(Names) << false << true;
}

void TestUdfWrite::everyReaderAgrees()
{
    QFETCH(int, shape);
    QFETCH(bool, bridge);
    QFETCH(bool, revision201);
    // The row tag with spaces turned into underscores names the image, e.g. "20_levels.udf".
    const QString row = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString source = m_dir.filePath(QStringLiteral("src-%1").arg(shape));
    // Rows with the same shape reuse a source that was already populated, rather than rebuilding
    // it.
    if (!QFileInfo::exists(source))
        populate(source, Shape(shape));

    udf::VolumeOptions options;
    options.label = u"Test volume";
    options.time = udf::Timestamp::fromUnix(1714566896, 120);
    options.bridge = bridge;
    options.revision = revision201 ? udf::Revision::Udf201 : udf::Revision::Udf102;
    QString error;
    const auto volume = planFolder(source, options, error);
    QVERIFY2(volume, qPrintable(error));
    // The planned size must be a whole multiple of 64 KiB, and even an empty tree must span at
    // least 300 sectors.
    QCOMPARE(volume->sizeInBytes() % (64 * 1024), 0u);
    QVERIFY(volume->totalSectors() >= 300);

    const QString image = m_dir.filePath(row + QStringLiteral(".udf"));
    error = produce(volume, image);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // produce() must leave a file of exactly the planned size, trailing holes included.
    QCOMPARE(quint64(QFileInfo(image).size()), volume->sizeInBytes());

    int exitCode = 0;
    // With a source folder given, the script also compares the extracted content against it.
    const QString report = run(verifyScript() + " " + quoted(image) + " " + quoted(source), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(report));
    QVERIFY2(!report.contains(QLatin1String("FAIL")), qPrintable(report));
    // A bridge image must show the Joliet tree through isoinfo; a UDF-only image must reach the
    // udfcheck step.
    QVERIFY2(report.contains(QLatin1String(bridge ? "isoinfo reads Joliet tree" : "udfcheck")), qPrintable(report));

    // udfinfo must report the label and the revision the options asked for.
    const QString info = run("udfinfo " + quoted(image), &exitCode);
    QVERIFY2(info.contains(QLatin1String("label=Test volume")), qPrintable(info));
    QVERIFY2(info.contains(revision201 ? QLatin1String("udfrev=2.01") : QLatin1String("udfrev=1.02")),
             qPrintable(info));
    if (qEnvironmentVariableIsEmpty("KEEP_IMAGES"))
        QFile::remove(image);
}

// Default options are used, so the bridge is present, and the ISO side must also carry a file
// larger than 4 GiB.
void TestUdfWrite::fileOverFourGiBReadsBackWhole()
{
    const QString source = m_dir.filePath(QStringLiteral("huge"));
    QDir().mkpath(source);
    // 4 GiB + 12345 bytes. Its middle marker spans bytes 4 GiB - 8 to 4 GiB + 8, across the point
    // where a 32-bit length wraps.
    const qint64 size = 4 * kGiB + 12345;
    QVERIFY(writeSparseFile(source + "/huge.bin", size, 4 * kGiB - 8));
    QVERIFY(writeFile(source + "/small.txt", "small"));

    udf::VolumeOptions options;
    options.label = u"HUGE";
    QString error;
    const auto volume = planFolder(source, options, error);
    QVERIFY2(volume, qPrintable(error));
    const QString image = m_dir.filePath(QStringLiteral("huge.udf"));
    error = produce(volume, image);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // Every reader takes the structure; then each gives the file back byte
    // for byte through a pipe, the ISO side of the bridge included (extracting
    // would write gigabytes of zeros).
    int exitCode = 0;
    QString report = run(verifyScript() + " " + quoted(image), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(report));
    const QStringList readers = {
        QStringLiteral("7zz x -so -tudf %1 huge.bin").arg(quoted(image)),
        QStringLiteral("\"$UDF_TOOLS_BIN/udfread_tool\" cat %1 /huge.bin").arg(quoted(image)),
        QStringLiteral("7zz x -so -tiso %1 huge.bin").arg(quoted(image)),
    };
    for (const QString &reader : readers) {
        // pipefail makes a failing reader fail the line even when cmp runs. cmp reads the stream
        // from stdin, so nothing is written to disk.
        report = run("set -o pipefail; " + reader + " | cmp - " + quoted(source + "/huge.bin"), &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(reader + QLatin1String(": ") + report));
    }
    // Counts lines that begin with "F " in the libcdio listing of the UDF side.
    report = run("\"$UDF_TOOLS_BIN/cdio_udf_ls\" " + quoted(image) + " | grep -a -c '^F '", &exitCode);
    QCOMPARE(report.trimmed(), QStringLiteral("2")); // libcdio sees both files
    // An ISO 9660 extent length is 32-bit, so a 4 GiB + 12345 byte file needs two directory
    // records with the same name.
    report = run("isoinfo -l -i " + quoted(image) + " | grep -c 'HUGE.BIN;1'", &exitCode);
    QCOMPARE(report.trimmed(), QStringLiteral("2")); // two ISO sections
    if (qEnvironmentVariableIsEmpty("KEEP_IMAGES"))
        QFile::remove(image);
}

// Planning and producing the same folder twice must give identical bytes; the same must hold for
// images built through the engine's C API.
void TestUdfWrite::sameInputGivesSameBytes()
{
    const QString source = m_dir.filePath(QStringLiteral("same"));
    populate(source, SmallSizes);
    udf::VolumeOptions options;
    options.label = u"Same";
    options.time = udf::Timestamp::fromUnix(1700000000, -300);
    QString error;
    const QString first = m_dir.filePath(QStringLiteral("first.udf"));
    const QString second = m_dir.filePath(QStringLiteral("second.udf"));
    QVERIFY(produce(planFolder(source, options, error), first).isEmpty());
    QVERIFY(produce(planFolder(source, options, error), second).isEmpty());
    QCOMPARE(sha(first), sha(second));

    // The engine's way: the same tree, label and time stamp, the same disc.
    auto engineImage = [&](const QString &path) {
        // Every call builds its own root, volume and tree, so the two images share no state. The
        // create results are not checked here; the non-empty hash below shows an image came out.
        DiscEngineHandle root = nullptr, volume = nullptr, tree = nullptr;
        DiscEngine_UDF2_DirectoryRootCreate(&root, nullptr);
        for (const QString &name : QDir(source).entryList(QDir::Files, QDir::Name)) {
            DiscEngineNode file = nullptr;
            const QString sourcePath = source + "/" + name;
            DiscEngine_UDF2_FileUnicodeCreate(&file, name.toStdU16String().c_str(),
                                              sourcePath.toStdU16String().c_str(), nullptr, root);
        }
        const unsigned char stamp[DISCENGINE_UDF_TIMESTAMP_SIZE] = {0xE8, 0x07, 5, 1, 12, 0, 0, 0, 0x78, 0};
        DiscEngine_UDF2_VolumeUnicodeCreate(&volume, root, u"Same", 1, 0, stamp, 5, 0);
        DiscEngine_UDF2_ISO9660FileTreeCreate(&tree, volume);
        QByteArray bytes;
        QString failure;
        // The C handle is cast down to the engine's image tree so the whole image can be streamed
        // into memory without a recorder.
        auto *image = static_cast<engine::ImageTree *>(static_cast<engine::Handle *>(tree));
        // The callback appends each chunk in the order it arrives and returns true every time.
        image->stream([&](const char *data, qint64, qint64 length) {
            bytes.append(data, length);
            return true;
        }, failure);
        DiscEngine_Destroy(&tree);
        DiscEngine_Destroy(&volume);
        DiscEngine_Destroy(&root);
        return writeFile(path, bytes) ? sha(path) : QByteArray();
    };
    // This writes over first.udf and second.udf, which the produce() check above has already used.
    const QByteArray once = engineImage(first);
    QVERIFY(!once.isEmpty());
    QCOMPARE(engineImage(second), once);
    int exitCode = 0;
    const QString report = run(verifyScript() + " " + quoted(second), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(report));
}

// The checker is run on an image that was altered after it was made, and it must exit non-zero and
// print ERROR.
void TestUdfWrite::checkerCatchesBrokenImages()
{
    // A green check only means something if a broken image turns it red.
    const QString source = m_dir.filePath(QStringLiteral("broken"));
    populate(source, OneEmptyFile);
    udf::VolumeOptions options;
    options.label = u"Broken";
    QString error;
    const auto volume = planFolder(source, options, error);
    const QString image = m_dir.filePath(QStringLiteral("broken.udf"));
    QVERIFY(produce(volume, image).isEmpty());
    // The only file is empty.txt. Its File Entry starts at partition start plus its entry block,
    // in 2048-byte blocks.
    const qint64 fileEntry = (udf::kPartitionStart + volume->files().front()->entryBlock) * 2048LL;
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // In an ECMA-167 File Entry the 64-bit little-endian information length starts at byte 56.
    // Setting its low byte to 1 turns the recorded 0 into 1 for a file with no data.
    QVERIFY(file.seek(fileEntry + 56)); // information length: one byte more than recorded
    QVERIFY(file.write(QByteArray("\x01", 1)) == 1);
    file.close();
    int exitCode = 0;
    const QString report = run("python3 " PELLANDRA_UDF_TOOLS "/udfcheck.py " + quoted(image), &exitCode);
    QVERIFY2(exitCode != 0 && report.contains(QLatin1String("ERROR")), qPrintable(report));
}

// Sizes are fixed when the volume is planned, so a source that changes before produce() runs must
// make it fail and name the file.
void TestUdfWrite::sourceThatChangedFailsTheImage()
{
    const QString source = m_dir.filePath(QStringLiteral("changing"));
    QVERIFY(writeFile(source + "/grows.txt", "short"));
    QVERIFY(writeFile(source + "/vanishes.txt", "here now"));
    udf::VolumeOptions options;
    QString error;
    auto volume = planFolder(source, options, error);
    // The new content is longer, so the size read while producing no longer matches the plan.
    QVERIFY(writeFile(source + "/grows.txt", "much longer than before"));
    error = produce(volume, m_dir.filePath(QStringLiteral("changing.udf")));
    QVERIFY2(error.contains(QLatin1String("grows.txt")) && error.contains(QLatin1String("changed size")),
             qPrintable(error));

    // Planning again picks up grows.txt's new size, so only the removal below is left to report.
    volume = planFolder(source, options, error);
    QVERIFY(QFile::remove(source + "/vanishes.txt"));
    error = produce(volume, m_dir.filePath(QStringLiteral("changing.udf")));
    QVERIFY2(error.contains(QLatin1String("vanishes.txt")), qPrintable(error));
}

// One image folder gathered from several source folders, as a compilation
// may: the files of a source folder share its path, and each file must
// still be read from its own.
void TestUdfWrite::filesFromSeveralFoldersKeepTheirSources()
{
    // All five files go into the root of one image. a.txt, b.txt and c.txt come from "one", while
    // a2.txt and d.txt come from "two", interleaved.
    const QString source = m_dir.filePath(QStringLiteral("gathered"));
    const QStringList sources = {"one/a.txt", "one/b.txt", "two/a2.txt", "one/c.txt", "two/d.txt"};
    auto tree = std::make_shared<udf::Tree>();
    std::string error;
    for (const QString &path : sources) {
        QVERIFY(writeFile(source + '/' + path, path.toUtf8()));
        const std::string whole = QFile::encodeName(source + '/' + path).toStdString();
        // The part after the first '/' becomes the image name, e.g. "one/a.txt" becomes "a.txt".
        const QString name = path.section('/', 1);
        udf::Node *file = udf::Tree::addFile(tree->root(), name.toStdU16String(), whole, error);
        QVERIFY2(file, error.c_str());
        QCOMPARE(file->sourcePath(), whole);
    }
    // Neighbours from one folder share it.
    QCOMPARE(tree->root().children[0]->sourceFolder, tree->root().children[1]->sourceFolder);
    // The image is planned straight from the hand-built tree, with default options.
    const auto volume = udf::Volume::plan(tree, udf::VolumeOptions{}, error);
    QVERIFY2(volume, error.c_str());
    const QString image = m_dir.filePath(QStringLiteral("gathered.udf"));
    const QString failure = produce(volume, image);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    for (const QString &path : sources) {
        int exitCode = 0;
        // stderr is discarded so the merged output of run() is only the extracted content, which
        // for each file is its own source path text.
        const QString read = run(QStringLiteral("7zz x -so -tudf %1 %2 2>/dev/null")
                                     .arg(quoted(image), path.section('/', 1)),
                                 &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(read, path);
    }
}

// Case twins and differently composed twins are accepted when added and refused only by
// Volume::plan(), each with its own message.
void TestUdfWrite::caseTwinsAreRefused()
{
    auto tree = std::make_shared<udf::Tree>();
    std::string error;
    QVERIFY(udf::Tree::addFolder(tree->root(), u"Photos", error));
    QVERIFY(udf::Tree::addFolder(tree->root(), u"PHOTOS", error));
    // Both spellings were accepted by addFolder; only planning rejects them.
    QVERIFY(!udf::Volume::plan(tree, {}, error));
    QVERIFY2(QString::fromStdString(error).contains(QLatin1String("differ only in case")), error.c_str());

    // The same text composed two ways (NFC "é" and NFD "e" + U+0301) is
    // not a case twin, and the refusal says what it is.
    auto composed = std::make_shared<udf::Tree>();
    QVERIFY(udf::Tree::addFolder(composed->root(), u"caf\u00e9", error));
    QVERIFY(udf::Tree::addFolder(composed->root(), u"cafe\u0301", error));
    QVERIFY(!udf::Volume::plan(composed, {}, error));
    QVERIFY2(QString::fromStdString(error).contains(QLatin1String("composed differently")), error.c_str());

    // The C API reports failure as -1 and keeps the reason for DiscEngine_UDF2_GetLastErrorText.
    DiscEngineHandle root = nullptr;
    DiscEngineNode node = nullptr;
    DiscEngine_UDF2_DirectoryRootCreate(&root, nullptr);
    // A source path that does not exist is refused as soon as the file is added.
    QCOMPARE(DiscEngine_UDF2_FileUnicodeCreate(&node, u"x", u"/nonexistent/x", nullptr, root), -1);
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    // The last-error call also returns -1, and its text names the path that could not be used.
    QCOMPARE(DiscEngine_UDF2_GetLastErrorText(message, sizeof message), -1);
    QVERIFY2(QByteArray(message).contains("/nonexistent/x"), message);
    // A name containing '/' is refused as a folder name.
    QCOMPARE(DiscEngine_UDF2_DirectoryUnicodeCreate(&node, u"a/b", nullptr, root), -1);
    DiscEngine_Destroy(&root);
}

// The order matters here: drives.json must exist and PELLANDRA_VIRTUAL_DRIVES must point at it
// before DiscEngine_UpStartEx().
void TestUdfWrite::initTestCase()
{
    // With KEEP_IMAGES set, the folder and everything the tests wrote stay after the run.
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_IMAGES"));
    // Four virtual recorders, opened by the tests as CdRom1000 to CdRom1003 in the order listed.
    // For example, CdRom1002 writes plain.udf, and "Used" (CdRom1001) already holds 1048576 bytes.
    const QByteArray recorders = R"({ "drives": [
      { "product": "Stdio", "discType": 19, "capacityBytes": 4700372992, "image": "stdio.udf",
        "backend": "libburn", "trackFlag": 1 },
      { "product": "Used", "discType": 19, "capacityBytes": 4700372992, "image": "used.img",
        "usedBytes": 1048576 },
      { "product": "Plain", "discType": 19, "capacityBytes": 4700372992, "image": "plain.udf" },
      { "product": "Summed", "discType": 19, "capacityBytes": 4700372992, "image": "summed.udf" }
    ] })";
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("drives.json")), recorders));
    qputenv("PELLANDRA_VIRTUAL_DRIVES", m_dir.filePath(QStringLiteral("drives.json")).toLocal8Bit());
    DiscEngine_UpStartEx();
}

// One tree is written to an empty drive through libburn and then verified; the same tree must be
// refused on a drive that already holds data.
void TestUdfWrite::burnsThroughLibburnAndRefusesAppending()
{
    const QString source = m_dir.filePath(QStringLiteral("libburn"));
    // Byte i holds i % 251, so byte 251 is 0 again.
    QByteArray data(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i % 251);
    QVERIFY(writeFile(source + QString::fromUtf8("/Daten/Über.bin"), data));

    DiscEngineHandle root = nullptr, volume = nullptr, tree = nullptr;
    DiscEngineNode folder = nullptr, file = nullptr;
    DiscEngine_UDF2_DirectoryRootCreate(&root, nullptr);
    QCOMPARE(DiscEngine_UDF2_DirectoryUnicodeCreate(&folder, u"Daten", nullptr, root), 0);
    const std::u16string path = (source + QString::fromUtf8("/Daten/Über.bin")).toStdU16String();
    QCOMPARE(DiscEngine_UDF2_FileUnicodeCreate(&file, u"Über.bin", path.c_str(), nullptr, folder), 0);
    const unsigned char stamp[DISCENGINE_UDF_TIMESTAMP_SIZE] = {0xEA, 0x07, 12, 12, 17, 0, 0, 0, 0x3C, 0};
    QCOMPARE(DiscEngine_UDF2_VolumeUnicodeCreate(&volume, root, u"Libburn UDF", 1, 0, stamp, 5, 0), 0);
    QCOMPARE(DiscEngine_UDF2_ISO9660FileTreeCreate(&tree, volume), 0);
    DiscEngineHandle second = nullptr;
    // The root already carries a volume, and a second one on it is refused, leaving the handle
    // null.
    QCOMPARE(DiscEngine_UDF2_VolumeUnicodeCreate(&second, root, u"Again", 1, 0, stamp, 5, 0), -1);
    QVERIFY(second == nullptr);
    DiscEngine_Destroy(&volume);
    // The volume and root are released before the tree is written; the writes below depend on the
    // tree holding its own data.
    DiscEngine_Destroy(&root); // the image keeps what it needs

    // A new recorder is made for each drive and released at the end of each pass.
    for (const char *name : {"CdRom1000", "CdRom1001"}) {
        EngineRecorder recorder;
        QVERIFY(recorder.open(name));
        const int wrote = recorder.write(tree);
        if (QByteArray(name) == "CdRom1001") {
            // UDF is found from the first sector; it cannot follow other data.
            QCOMPARE(wrote, -1);
            QVERIFY2(QByteArray(recorder.message).contains("erase it"), recorder.message);
        } else {
            QVERIFY2(wrote == 0, recorder.message);
            int verified = 0;
            QVERIFY2(recorder.verify(tree, verified) == 0, recorder.message);
            QCOMPARE(verified, 100);
        }
    }
    DiscEngine_Destroy(&tree);

    // CdRom1000's image is read back once the tree has been released. Its label must appear on a
    // line of its own in udfinfo's output.
    const QString image = m_dir.filePath(QStringLiteral("stdio.udf"));
    int exitCode = 0;
    const QString info = run("udfinfo " + quoted(image), &exitCode);
    QVERIFY2(info.contains(QLatin1String("\nlabel=Libburn UDF\n")), qPrintable(info));
    const QString report = run(verifyScript() + " " + quoted(image) + " " + quoted(source), &exitCode);
    QVERIFY2(exitCode == 0, qPrintable(report));
}

// Verification compares disc bytes with the sources. One altered byte on the disc must make it
// stop naming that file; altered sources must be listed one by one.
void TestUdfWrite::verifyNamesTheAlteredFile()
{
    const QString source = m_dir.filePath(QStringLiteral("altered"));
    // Each file holds 10000 copies of its first letter, so second.bin is all 's'.
    for (const char *name : {"first.bin", "second.bin", "third.bin"})
        QVERIFY(writeFile(source + "/" + QLatin1String(name), QByteArray(10000, name[0])));
    QVERIFY(writeFile(source + "/empty", {}));
    EngineVolume made;
    QVERIFY(made.make(source, u"Altered", false));
    // The handles stay owned by `made` and are released when it goes out of scope.
    DiscEngineHandle volume = made.volume, tree = made.tree;
    const udf::Node *second = nullptr;
    // The volume handle is cast down to reach the planned file list and find where second.bin's
    // data starts.
    for (const udf::Node *file : static_cast<engine::UdfVolumeHandle *>(
                                     static_cast<engine::Handle *>(volume))->volume->files())
        if (file->name == u"second.bin")
            second = file;
    QVERIFY(second);
    // Byte 5000 of second.bin inside the image: partition start plus its data block, in 2048-byte
    // blocks, plus 5000.
    const qint64 offset = (udf::kPartitionStart + second->dataBlock) * 2048LL + 5000;

    EngineRecorder recorder;
    QVERIFY(recorder.open("CdRom1002"));
    QVERIFY2(recorder.write(tree) == 0, recorder.message);
    QFile image(m_dir.filePath(QStringLiteral("plain.udf")));
    // plain.udf is the image of CdRom1002, so this alters the written disc.
    QVERIFY(image.open(QIODevice::ReadWrite) && image.seek(offset) && image.write("X", 1) == 1);
    image.close();
    int verified = 0;
    // The first difference ends verification with -1, and the message ends with the file's path.
    QCOMPARE(recorder.verify(tree, verified), -1);
    QVERIFY2(QByteArray(recorder.message).endsWith("differs from the sources (/second.bin)"),
             recorder.message);

    // The disc mended, two sources altered: verification goes on to the end
    // and names both, each with its first differing byte.
    QVERIFY(image.open(QIODevice::ReadWrite) && image.seek(offset) && image.write("s", 1) == 1);
    image.close();
    // Byte 123 of first.bin and byte 9999 of third.bin (its last byte) are altered in the sources,
    // while the disc is left unchanged.
    for (const auto &[name, at] : {std::pair{"first.bin", 123}, std::pair{"third.bin", 9999}}) {
        QFile file(source + "/" + QLatin1String(name));
        QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(at) && file.write("?", 1) == 1);
    }
    QCOMPARE(recorder.verify(tree, verified), -1);
    std::int64_t files = 0, bytes = 0;
    // The return value is 2, matching the two findings read below. `files` counts all four files,
    // the empty one included; a null pointer skips an output.
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(tree, &files, &bytes, nullptr), 2);
    QCOMPARE(files, 4);
    QStringList named;
    for (int i = 0; i < 2; ++i) {
        char what[256] = {};
        int kind = -1;
        std::int64_t sector = 0, byteOffset = 0;
        // Findings are read by index and come in file order, each with its path and the offset of
        // its first differing byte within the file.
        QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(tree, i, what, sizeof what, &kind,
                                                                   &sector, &byteOffset),
                 0);
        QCOMPARE(kind, int(DISCENGINE_VERIFY_DIFFERS));
        named << QStringLiteral("%1@%2").arg(QString::fromUtf8(what)).arg(byteOffset);
    }
    QCOMPARE(named, (QStringList{"/first.bin@123", "/third.bin@9999"}));
    // An index past the last finding gives -1; all the out-pointers may be null.
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(tree, 2, nullptr, 0, nullptr, nullptr,
                                                               nullptr),
             -1);
}

// With a checksum list the files are read and summed on a thread of the
// burn's own: a source that changed after it was added still fails the
// burn with its name, and the next burn (the source mended) gives a list
// that verification finds matching every file.
void TestUdfWrite::summedBurnStopsAtAChangedSource()
{
    // The 3 MiB files make the summing read take more than one small chunk.
    const QString source = m_dir.filePath(QStringLiteral("summed"));
    const QByteArray big(3 << 20, 'b');
    QVERIFY(writeFile(source + "/a.bin", big));
    QVERIFY(writeFile(source + "/b.txt", "stays"));
    QVERIFY(writeFile(source + "/c.bin", big));
    EngineVolume made;
    QVERIFY(made.make(source, u"Summed", true));
    DiscEngineHandle tree = made.tree;

    EngineRecorder recorder;
    QVERIFY(recorder.open("CdRom1003"));
    // c.bin grows after the tree was built, so the checksum pass must see a size different from
    // the planned one.
    QVERIFY(writeFile(source + "/c.bin", big + "grown"));
    // The burn fails with -1, and the message names c.bin and "changed size".
    QCOMPARE(recorder.write(tree), -1);
    const QByteArray failure(recorder.message);
    QVERIFY2(failure.contains("c.bin") && failure.contains("changed size"), recorder.message);

    // With c.bin back at its original size and content, the same tree burns on the same recorder.
    QVERIFY(writeFile(source + "/c.bin", big));
    QVERIFY2(recorder.write(tree) == 0, recorder.message);
    int verified = 0;
    QVERIFY2(recorder.verify(tree, verified) == 0, recorder.message);
    std::int64_t checked = 0;
    // No findings, so 0 is returned. `checked` is 3, one for each file in the checksum list.
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(tree, nullptr, nullptr, &checked), 0);
    QCOMPARE(checked, 3);
}

QTEST_GUILESS_MAIN(TestUdfWrite)
#include "test_udf_write.moc"
