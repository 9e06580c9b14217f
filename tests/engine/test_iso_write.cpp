// ISO9660 + Joliet images written to virtual recorders, read back with
// xorriso and 7-Zip.

#include "engine/DiscEngine.h"
#include "engine/FilesAhead.h"
#include "engine/IconvReuse.h"
#include "engine/SourceFolder.h"
#include "support/PageCache.h"
#include "support/Threads.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <thread>

#include <iconv.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Collects the out-parameters that every engine call takes: a message buffer, a status word and a
// sense buffer, all zeroed at the start. text() decodes the message as UTF-8 so it can be searched
// or compared with QString literals.
struct Engine {
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    QString text() const { return QString::fromUtf8(message); }
};

// Creates the parent folders first, so tests can write straight into nested paths such as "src/…"
// or "every/one/…". Returns true only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unopenable file yields "<missing>" rather than an empty array. This way an expected empty or
// absent file cannot compare equal to a file that failed to extract.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs an external tool with a two-minute limit and returns its standard output followed by its
// standard error. When exitCode is given, it receives the process's exit code.
QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Forces a UTF-8 locale so the tool prints names such as "Ärger öffnen.txt" in UTF-8, which is
    // how the result is decoded below.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode)
        *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// A four-argument callback that ignores everything. It is passed wherever the engine asks for a
// callback, so the tests get no callback output.
void quiet(int, void *, void *, void *) {}

} // namespace

// QtTest runs these slots in their declared order, after initTestCase. They all share one
// temporary folder, so the same image files (dvd.img above all) are written again by each test
// that uses that recorder.
class TestIsoWrite : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void writtenImageReadsBackInOtherTools();
    void buildingTwiceIsRefused();
    void verifyFindsAlteredData();
    void verifyNamesEveryFileThatDiffers_data();
    void verifyNamesEveryFileThatDiffers();
    void manyFilesWithFewDescriptors();
    void filesReadAheadAreTheFilesAsTheyAre();
    void sourcesOpenByFolderAndName();
    void changedSourceFailsTheWrite_data();
    void changedSourceFailsTheWrite();
    void injectedFailuresAndCancel();
    void libburnWritePath();
    void fileOverFourGiBIsWrittenWhole();
    void reusedConvertersStartAfresh();
    void passesAfterPassesAndTreesLeftForExit();

private:
    // Returns null only when the tree cannot be created. A failed add or a failed build just logs
    // a warning and still returns the tree, so later calls show the failure. start is passed
    // through to BuildImage.
    DiscEngineHandle buildTree(const QStringList &files, const QString &folder, const char *label,
                               quint32 start = 0);
    // The handle stays null when the engine does not fill it in, so callers that care check it
    // with QVERIFY.
    DiscEngineHandle openRecorder(const char *name);
    QString imagePath(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // The single scratch folder for the whole run: it holds drives.json, the image files that
    // config names, and each test's source files under their own subfolders.
    QTemporaryDir dir;
};

// The recorders the tests open as CdRom1000 to CdRom1005 follow the order of this list. For
// example, CdRom1002 writes slow.img and CdRom1005 writes bd.img, as the tests below rely on.
void TestIsoWrite::initTestCase()
{
    // In this config, "fail" maps an operation name to the message that recorder reports for it.
    // "bytesPerSecond" slows the Slow recorder. Tiny's 65536 bytes of capacity are far less than
    // the 4 MiB image written to it later.
    const QByteArray config = R"({ "drives": [
      { "product": "DVD", "discType": 9, "capacityBytes": 4700372992, "image": "dvd.img" },
      { "product": "Failing", "discType": 9, "capacityBytes": 4700372992, "image": "fail.img",
        "fail": { "TrackAtOnceFromTree": "Write error at sector 42", "TestUnitReady": "Medium not present" } },
      { "product": "Slow", "discType": 9, "capacityBytes": 4700372992, "image": "slow.img",
        "bytesPerSecond": 200000 },
      { "product": "Tiny", "discType": 2, "capacityBytes": 65536, "image": "tiny.img" },
      { "product": "Stdio", "discType": 19, "capacityBytes": 4700372992, "image": "stdio.img",
        "backend": "libburn", "trackFlag": 1 },
      { "product": "BD", "discType": 19, "capacityBytes": 25025314816, "image": "bd.img",
        "trackFlag": 1 }
    ] })";
    QVERIFY(writeFile(dir.filePath(QStringLiteral("drives.json")), config));
    // The environment variable pointing at the config is set before DiscEngine_UpStartEx is
    // called.
    qputenv("PELLANDRA_VIRTUAL_DRIVES", dir.filePath(QStringLiteral("drives.json")).toLocal8Bit());
    DiscEngine_UpStartEx();
}

DiscEngineHandle TestIsoWrite::buildTree(const QStringList &files, const QString &folder,
                                         const char *label, quint32 start)
{
    Engine e;
    DiscEngineHandle tree = nullptr;
    // A nonzero return means failure. The details are then in e.message.
    if (DiscEngine_ISO9660JolietFileTree_Create(&tree, e.message, sizeof e.message, &e.status, quiet,
                                                nullptr, 1, 1, 1, 1)
        != 0)
        return nullptr;
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree);
    DiscEngineNode parent = root;
    // With a folder name, a folder node is added under the root by name only (no source path), and
    // every file goes into it instead of the root.
    if (!folder.isEmpty()) {
        DiscEngineNode created = nullptr;
        DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status, nullptr,
                                             folder.toUtf8().constData(), 2, &root, &created);
        parent = created;
    }
    // Each file is added by its local-encoded path with no name given. Failures are only warned
    // about, so one bad path does not stop the rest of the tree.
    for (const QString &file : files) {
        DiscEngineNode node = nullptr;
        if (DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status,
                                                 QFile::encodeName(file).constData(), nullptr, 2,
                                                 &parent, &node)
                != 0
            || !node)
            qWarning() << "add failed" << e.text();
    }
    // Building fixes the image layout. buildingTwiceIsRefused shows that a second BuildImage on
    // the same tree is rejected.
    if (DiscEngine_ISO9660JolietFileTree_BuildImage(tree, e.message, sizeof e.message, &e.status,
                                                    start, 0, 1, label, "Vornel Technologies Inc",
                                                    "Tessaro Pellandra")
        != 0)
        qWarning() << "build failed" << e.text();
    return tree;
}

DiscEngineHandle TestIsoWrite::openRecorder(const char *name)
{
    Engine e;
    DiscEngineHandle device = nullptr;
    DiscEngine_CdvdVadiduGrabber_CreateEx(&device, e.message, sizeof e.message, &e.status, e.sense,
                                          quiet, nullptr, name, 0);
    return device;
}

// Round trip: a tree with a non-ASCII name, a 300000-byte binary file and an over-long name is
// written to the DVD recorder and verified. It is then read back with xorriso (ISO 9660/Rock Ridge
// side) and 7-Zip (Joliet side).
void TestIsoWrite::writtenImageReadsBackInOtherTools()
{
    const QString a = dir.filePath(QStringLiteral("src/Ärger öffnen.txt"));
    const QString b = dir.filePath(QStringLiteral("src/data.bin"));
    const QString longName = dir.filePath(
        QStringLiteral("src/A file name that is clearly longer than the sixty-four characters "
                       "Joliet holds.txt"));
    // Byte i is (i·7919) mod 251. For example, i=1 gives 138. Because 2048 mod 251 is 40, no two
    // sectors hold the same bytes, so a misplaced or repeated sector shows up in the comparison.
    QByteArray random(300000, Qt::Uninitialized);
    for (qsizetype i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919) % 251);
    QVERIFY(writeFile(a, "grüße\n"));
    QVERIFY(writeFile(b, random));
    QVERIFY(writeFile(longName, "long\n"));

    DiscEngineHandle tree = buildTree({a, b, longName}, QStringLiteral("Dokumente"), "MYDISC");
    QVERIFY(tree);
    const auto releaseTree = qScopeGuard([&] { DiscEngine_Destroy(&tree); });
    std::uint32_t high = 0;
    // The image size comes back split: low 32 bits as the return value, high 32 bits through the
    // pointer. It must exceed the data file and be whole 2048-byte sectors.
    const std::uint32_t low = DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(tree, &high);
    QVERIFY(low > 300000);
    QCOMPARE(low % 2048, 0u);

    DiscEngineHandle device = openRecorder("CdRom1000");
    QVERIFY(device);
    const auto releaseDevice = qScopeGuard([&] { DiscEngine_Destroy(&device); });
    Engine e;
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_TestUnitReady(device, e.message, sizeof e.message,
                                                        &e.status, e.sense),
             0);
    // The write must succeed before the verification can read the image back from the same
    // recorder.
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                              &e.status, e.sense, tree, 0, 0, 0, 1, 5),
             0);
    int verified = 0;
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                     e.sense, tree, 0, &verified, 100)
                 == 0,
             e.message);
    QCOMPARE(verified, 100);

    const QString image = imagePath("dvd.img");
    // The recorder's image file must be exactly the size the tree reported, so nothing extra is
    // written past the image.
    QCOMPARE(QFileInfo(image).size(), qint64(low));
    const QString out = dir.filePath(QStringLiteral("out"));
    int code = -1;
    const QString log = run(QStringLiteral("xorriso"),
                            {"-osirrox", "on", "-indev", image, "-extract", "/", out}, &code);
    QVERIFY2(code == 0, qPrintable(log));
    // The Rock Ridge extraction must keep the umlauts and the folder "Dokumente" given to
    // buildTree.
    QCOMPARE(readFile(out + QStringLiteral("/Dokumente/Ärger öffnen.txt")), QByteArray("grüße\n"));
    QCOMPARE(readFile(out + QStringLiteral("/Dokumente/data.bin")), random);
    QCOMPARE(readFile(out + QStringLiteral("/Dokumente/") + QFileInfo(longName).fileName()),
             QByteArray("long\n"));

    const QString pvd = run(QStringLiteral("xorriso"), {"-indev", image, "-pvd_info"});
    QVERIFY2(pvd.contains(QStringLiteral("Volume Id    : MYDISC")), qPrintable(pvd));
    // The publisher given to buildTree is expected to appear in upper case in the primary volume
    // descriptor.
    QVERIFY2(pvd.contains(QStringLiteral("Publisher Id : VORNEL TECHNOLOGIES INC")), qPrintable(pvd));

    // 7-Zip reads the Joliet tree: names intact, the long one cut to 64 characters.
    const QString listing = run(QStringLiteral("7zz"), {"l", image});
    QVERIFY2(listing.contains(QStringLiteral("Ärger öffnen.txt")), qPrintable(listing));
    QVERIFY(!listing.contains(QFileInfo(longName).fileName()));
    // The first 50 characters are well within the 64-character cut, so the shortened name must
    // still contain them.
    QVERIFY(listing.contains(QFileInfo(longName).fileName().left(50)));
}

// buildTree has already built this tree once, so a second BuildImage must fail, and its message
// must say so.
void TestIsoWrite::buildingTwiceIsRefused()
{
    const QString f = dir.filePath(QStringLiteral("twice/a.txt"));
    QVERIFY(writeFile(f, "a"));
    DiscEngineHandle tree = buildTree({f}, QString(), "X");
    Engine e;
    QVERIFY(DiscEngine_ISO9660JolietFileTree_BuildImage(tree, e.message, sizeof e.message, &e.status,
                                                        0, 0, 1, "X", "", "")
            != 0);
    QVERIFY(e.text().contains(QStringLiteral("is TRUE already")));
    DiscEngine_Destroy(&tree);
}

// One byte inside the file's data on the image is changed, and verification must then report a
// difference with no progress counted.
void TestIsoWrite::verifyFindsAlteredData()
{
    const QString f = dir.filePath(QStringLiteral("verify/file.bin"));
    QVERIFY(writeFile(f, QByteArray(100000, 'v')));
    DiscEngineHandle tree = buildTree({f}, QString(), "VERIFY");
    DiscEngineHandle device = openRecorder("CdRom1000");
    Engine e;
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                              &e.status, e.sense, tree, 0, 0, 0, 1, 5),
             0);
    QFile image(imagePath("dvd.img"));
    QVERIFY(image.open(QIODevice::ReadWrite));
    // This finds the first full sector's worth of the file's 'v' bytes in the image. The offset is
    // past 0 because the image starts with its system area and descriptors.
    const qint64 at = image.readAll().indexOf(QByteArray(2048, 'v'));
    QVERIFY(at > 0);
    image.seek(at + 10);
    image.write("X");
    image.close();
    int verified = 0;
    QVERIFY(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                    e.sense, tree, 0, &verified, 100)
            != 0);
    QVERIFY2(e.text().contains(QStringLiteral("differs")), e.message);
    QCOMPARE(verified, 0);

    // The sources' folder replaced by another of the same name after a
    // clean write: every pass looks its sources up anew, so the
    // verification reads the new folder and finds its different file.
    QVERIFY(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                             &e.status, e.sense, tree, 0, 0, 0, 1, 5)
            == 0);
    // The old folder is moved aside and a file with the same path but different contents ('w'
    // instead of 'v') takes its place.
    QVERIFY(QDir().rename(dir.filePath("verify"), dir.filePath("verify-old")));
    QVERIFY(writeFile(f, QByteArray(100000, 'w')));
    QVERIFY(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                    e.sense, tree, 0, &verified, 100)
            != 0);
    QVERIFY2(e.text().contains(QStringLiteral("differs")), e.message);
    DiscEngine_Destroy(&tree);
    DiscEngine_Destroy(&device);
}

// One verification finding as read back from the tree. kind stays -1 and byteOffset stays -1
// unless the engine fills them.
struct Finding {
    QString what;
    int kind = -1;
    qint64 sector = 0, byteOffset = -1;
};

// GetVerifyTotals returns the number of findings of the last verification and reports the file
// count through its pointer. Each finding is then fetched by index. files is optional for callers
// that need only the findings.
QList<Finding> findingsOf(DiscEngineHandle tree, qint64 *files = nullptr)
{
    std::int64_t fileCount = 0, bytes = 0;
    const int count = DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(tree, &fileCount, &bytes, nullptr);
    if (files)
        *files = fileCount;
    QList<Finding> findings;
    for (int i = 0; i < count; ++i) {
        char what[DISCENGINE_MESSAGE_SIZE] = {};
        Finding f;
        std::int64_t sector = 0, offset = 0;
        DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(tree, i, what, sizeof what, &f.kind, &sector,
                                                          &offset);
        f.what = QString::fromUtf8(what);
        f.sector = sector;
        f.byteOffset = offset;
        findings.append(f);
    }
    return findings;
}

// Each row writes to its own source folder (see below), so rows do not collide.
void TestIsoWrite::verifyNamesEveryFileThatDiffers_data()
{
    QTest::addColumn<bool>("readBackNext");
    // Told before the write that a verification follows, the tree keeps
    // the image's structures and compares the files with their sources
    // itself; otherwise it produces the image again.
    QTest::newRow("image produced again") << false;
    QTest::newRow("files compared with their sources") << true;
}

// Verification goes on past the first difference: every altered source is
// named with its first differing byte, in two folders and across the
// pieces the image is compared in; a damaged folder is named as such; a
// short image names what could not be read back; a source that changed
// size fails the verification with its name.
void TestIsoWrite::verifyNamesEveryFileThatDiffers()
{
    QFETCH(bool, readBackNext);
    // Separate folders per row are needed because ::link fails if "same.bin" already exists from
    // the other row.
    const QString source = dir.filePath(readBackNext ? QStringLiteral("every-kept") : QStringLiteral("every"));
    // one/a.bin comes before two/same.bin in this list, so the link target exists when the link is
    // made.
    const QStringList names{"one/a.bin", "one/b.bin", "one/empty", "two/big.bin", "two/c.bin",
                            "two/d.bin", "two/same.bin"};
    // Each file is filled with the character at index 4 of its name. For example, "one/b.bin" is
    // 70000 'b' bytes and "two/big.bin" is 3<<20 = 3145728 'b' bytes. "one/empty" is left with no
    // bytes.
    for (const QString &name : names) {
        if (name.contains("same")) // one/a.bin's data, which the image holds once
            QVERIFY(::link(QFile::encodeName(source + "/one/a.bin").constData(),
                           QFile::encodeName(source + "/" + name).constData())
                    == 0);
        else
            QVERIFY(writeFile(source + "/" + name,
                              name.contains("empty") ? QByteArray()
                                                     : QByteArray(name.contains("big") ? 3 << 20 : 70000,
                                                                  name.at(4).toLatin1())));
    }
    Engine e;
    DiscEngineHandle tree = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Create(&tree, e.message, sizeof e.message, &e.status,
                                                     quiet, nullptr, 1, 1, 1, 1),
             0);
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree);
    QMap<QString, DiscEngineNode> folders;
    // Folder nodes are created on first use. folders[folder] both inserts the map entry and serves
    // as the out-pointer that receives the new node.
    for (const QString &name : names) {
        const QString folder = name.section('/', 0, 0);
        if (!folders.contains(folder))
            DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status, nullptr,
                                                 folder.toUtf8().constData(), 2, &root, &folders[folder]);
        DiscEngineNode node = nullptr;
        QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, e.message, sizeof e.message, &e.status,
                                                      QFile::encodeName(source + "/" + name).constData(),
                                                      nullptr, 2, &folders[folder], &node),
                 0);
    }
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_BuildImage(tree, e.message, sizeof e.message, &e.status,
                                                         0, 0, 1, "EVERY", "", ""),
             0);
    DiscEngineHandle device = openRecorder("CdRom1000");
    // This must be set before the write, since it decides what the tree keeps for the later
    // verification (see the row comment).
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_SetVerifyAfterWrite(device, readBackNext ? 1 : 0), 0);
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                              &e.status, e.sense, tree, 0, 0, 0, 1, 5),
             0);
    int verified = 0;
    const auto verify = [&] {
        return DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                       e.sense, tree, 0, &verified, 100);
    };
    // A clean verification has no findings. Its file count is 7, one per entry in names, including
    // the empty file and the hard link.
    QVERIFY2(verify() == 0, e.message);
    qint64 files = 0;
    QVERIFY(findingsOf(tree, &files).isEmpty());
    QCOMPARE(files, names.size());

    // Overwrites one byte with '!' in place, so the file keeps its size and only its contents
    // differ.
    const auto alter = [&](const QString &name, qint64 at) {
        QFile file(source + "/" + name);
        return file.open(QIODevice::ReadWrite) && file.seek(at) && file.write("!", 1) == 1;
    };
    QVERIFY(alter(QStringLiteral("one/b.bin"), 5000));
    // The offset of 2500000 lies deep inside the 3 MiB file, well past the start of its data, so
    // the difference is found in a later piece of the comparison.
    QVERIFY(alter(QStringLiteral("two/big.bin"), 2500000));
    QVERIFY(verify() != 0);
    QVERIFY2(e.text().startsWith(QStringLiteral("Verification failed: block ")), e.message);
    QList<Finding> found = findingsOf(tree);
    // Findings are sorted by name because only their set is checked here, not the order in which
    // the engine reports them.
    std::sort(found.begin(), found.end(), [](const Finding &a, const Finding &b) { return a.what < b.what; });
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].what, QStringLiteral("/one/b.bin"));
    QCOMPARE(found[0].byteOffset, 5000);
    QCOMPARE(found[1].what, QStringLiteral("/two/big.bin"));
    QCOMPARE(found[1].byteOffset, 2500000);
    for (const Finding &f : found)
        QCOMPARE(f.kind, int(DISCENGINE_VERIFY_DIFFERS));
    // The two altered sources get their original contents back, so the next checks see only the
    // damage made to the image.
    QVERIFY(writeFile(source + "/one/b.bin", QByteArray(70000, 'b')));
    QVERIFY(writeFile(source + "/two/big.bin", QByteArray(3 << 20, 'b')));

    // A folder's record damaged on the disc (the ISO 9660 name of a file).
    QFile image(imagePath("dvd.img"));
    QVERIFY(image.open(QIODevice::ReadWrite));
    // "BIG.BIN;1" is the ISO 9660 name of two/big.bin in its folder's directory record. Replacing
    // its first byte damages that folder on the image without touching any file data.
    const qint64 record = image.readAll().indexOf("BIG.BIN;1");
    QVERIFY(record > 0);
    QVERIFY(image.seek(record) && image.write("X", 1) == 1);
    image.flush();
    QVERIFY(verify() != 0);
    found = findingsOf(tree);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found[0].what, QStringLiteral("the volume descriptors and folders"));
    // The finding must point at the sector that holds the damaged record: its byte offset divided
    // by 2048.
    QCOMPARE(found[0].sector, record / 2048);
    // The record's first byte is restored before the next case.
    QVERIFY(image.seek(record) && image.write("B", 1) == 1);
    if (readBackNext) {
        // The layout comes from what was written, so files are named even
        // when the disc's volume descriptor is unreadable as one.
        QVERIFY(image.seek(16 * 2048 + 1) && image.write("X", 1) == 1);
        image.flush();
        QVERIFY(alter(QStringLiteral("one/b.bin"), 5000));
        QVERIFY(verify() != 0);
        found = findingsOf(tree);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].what, QStringLiteral("the volume descriptors and folders"));
        QCOMPARE(found[0].sector, 16);
        QCOMPARE(found[1].what, QStringLiteral("/one/b.bin"));
        QCOMPARE(found[1].byteOffset, 5000);
        QVERIFY(image.seek(16 * 2048 + 1) && image.write("C", 1) == 1);
        QVERIFY(writeFile(source + "/one/b.bin", QByteArray(70000, 'b')));
    }
    image.close();

    // The disc ends early: what lies past its end cannot be read back.
    const qint64 full = image.size();
    QVERIFY(image.resize(full - 40 * 2048));
    QVERIFY(verify() != 0);
    QVERIFY2(e.text().startsWith(QStringLiteral("Read error at sector ")), e.message);
    found = findingsOf(tree);
    QVERIFY(!found.isEmpty());
    for (const Finding &f : found) {
        QCOMPARE(f.kind, int(DISCENGINE_VERIFY_UNREADABLE));
        QVERIFY2(f.sector >= full / 2048 - 40, qPrintable(f.what));
    }

    // A source cut short since the write.
    QVERIFY(QFile::resize(source + "/two/c.bin", 1000));
    QVERIFY(verify() != 0);
    QVERIFY2(e.text().contains(source + "/two/c.bin: the file changed size after it was added"),
             e.message);
    DiscEngine_Destroy(&tree);
    DiscEngine_Destroy(&device);
}

// 3000 small files are written while the process may open only 512 descriptors, then verified and
// extracted with xorriso.
void TestIsoWrite::manyFilesWithFewDescriptors()
{
    // Each file's descriptor and buffer are given back once it is read, so
    // a compilation of thousands of files needs only a few at a time.
    QStringList files;
    for (int i = 0; i < 3000; ++i) {
        files << dir.filePath(QStringLiteral("many/f%1.txt").arg(i));
        // Each file holds its index repeated 300 times. For example, i=42 gives 600 bytes of
        // "4242…", so every file differs from its neighbours.
        QVERIFY(writeFile(files.last(), QByteArray::number(i).repeated(300)));
    }
    DiscEngineHandle tree = buildTree(files, QStringLiteral("many"), "MANY");
    DiscEngineHandle device = openRecorder("CdRom1000");
    rlimit previous {};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit few = previous;
    few.rlim_cur = 512;
    // Lowers only the soft limit, so it can be raised back to previous afterwards.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &few), 0);
    Engine e;
    const int wrote = DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(
        device, e.message, sizeof e.message, &e.status, e.sense, tree, 0, 0, 0, 1, 5);
    // The limit is restored right after the write and before any QVERIFY. A failed check returns
    // at once and would otherwise leave the lowered limit for later tests.
    setrlimit(RLIMIT_NOFILE, &previous);
    QVERIFY2(wrote == 0, e.message);
    int verified = 0;
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                     e.sense, tree, 0, &verified, 100)
                 == 0,
             e.message);
    DiscEngine_Destroy(&tree);
    DiscEngine_Destroy(&device);

    // Most of these files were read ahead of libisofs' writer: each one is
    // on the disc as it is in its source.
    const QString out = dir.filePath(QStringLiteral("many-out"));
    int code = -1;
    const QString log = run(QStringLiteral("xorriso"),
                            {"-osirrox", "on", "-indev", imagePath("dvd.img"), "-extract", "/", out},
                            &code);
    QVERIFY2(code == 0, qPrintable(log));
    for (int i = 0; i < 3000; ++i)
        QCOMPARE(readFile(out + QStringLiteral("/many/f%1.txt").arg(i)), QByteArray::number(i).repeated(300));
}

// The reader of small files takes a folder's files in the order libisofs
// writes them (ISO 9660 names compare in upper case) and reads only a file
// that is as it was when added, has one name and is small; anything else,
// and the files right after the writer's, it leaves to the writer. A new
// pass reads everything afresh.
void TestIsoWrite::filesReadAheadAreTheFilesAsTheyAre()
{
    using engine::FilesAhead;
    // readAhead is whether the test expects the file to be read ahead. joinedSize is the size the
    // source is joined with when it should differ from the file's real size.
    struct File {
        const char *name;
        QByteArray bytes;
        bool readAhead;
        qint64 joinedSize = -1; // -1: the size of `bytes`
    };
    // One byte over kLargestRead, so this file is too big to be read ahead.
    const QByteArray large(int(FilesAhead::kLargestRead) + 1, 'L');
    // In the writer's order; its first file, then its next kGap (2).
    const std::vector<File> files = {
        {"a00.txt", "first\n", false},  {"a01.txt", "second\n", false},
        {"a02.txt", "third\n", false},  {"A03.TXT", "upper\n", true},
        {"a04-empty", "", false},        {"a05-large.bin", large, false},
        {"a06-grew.txt", "longer now\n", false, 4},
        {"a07-gone.txt", "gone\n", false},
        {"a08-linked.txt", "two names\n", false},
        {"a09.txt", "nine\n", true},    {"B10.txt", "ten\n", true},
        {"b11.txt", "eleven\n", true},
    };
    const QString folder = dir.filePath(QStringLiteral("ahead"));
    const QByteArray folderPath = QFile::encodeName(folder);
    QList<QByteArray> paths;
    std::vector<std::unique_ptr<FilesAhead::Source>> sources;
    FilesAhead ahead;
    int folderKey = 0;
    // Joined in another order than the writer's, as a compilation may be.
    for (int i = int(files.size()) - 1; i >= 0; --i) {
        const File &file = files[size_t(i)];
        paths.prepend(QFile::encodeName(folder + QLatin1Char('/') + QLatin1String(file.name)));
        QVERIFY(writeFile(QFile::decodeName(paths.front()), file.bytes));
        auto source = std::make_unique<FilesAhead::Source>();
        source->folderPath = folderPath.constData();
        // The name points into the full path's own bytes, just past the folder and its slash.
        source->name = paths.front().constData() + folderPath.size() + 1;
        source->size = file.joinedSize >= 0 ? file.joinedSize : file.bytes.size();
        ahead.join(*source, &folderKey);
        sources.insert(sources.begin(), std::move(source));
    }
    QVERIFY(QFile::remove(folder + QStringLiteral("/a07-gone.txt")));
    // paths[8] is a08-linked.txt. Giving it the second name z-link makes it a file with two names.
    QCOMPARE(::link(paths[8].constData(), (folder + QStringLiteral("/z-link")).toLocal8Bit().constData()), 0);
    const auto readAheadCount = std::count_if(files.begin(), files.end(),
                                              [](const File &f) { return f.readAhead; });

    // One pass: nothing waits right after beginPass. Taking the writer's first file returns
    // nothing but starts the folder's reading. After the expected four files are waiting, each
    // later file must be handed over exactly when expected, with the bytes now on disk, and only
    // once. untaken is skipped to leave one file read but not taken.
    const auto pass = [&](int untaken) {
        ahead.beginPass();
        QCOMPARE(ahead.filesWaiting(), std::size_t(0));
        QVERIFY(!FilesAhead::take(*sources[0])); // the first queues the folder
        QTRY_COMPARE(ahead.filesWaiting(), std::size_t(readAheadCount));
        for (std::size_t i = 1; i < files.size(); ++i) {
            if (int(i) == untaken)
                continue;
            const std::unique_ptr<char[]> early = FilesAhead::take(*sources[i]);
            QVERIFY2(bool(early) == files[i].readAhead, files[i].name);
            if (early)
                QCOMPARE(QByteArray(early.get(), qsizetype(sources[i]->size)),
                         readFile(QFile::decodeName(paths[int(i)])));
            QVERIFY2(!FilesAhead::take(*sources[i]), "taken twice");
        }
    };
    // a09.txt (index 9) is read but not taken in this first pass.
    pass(9);
    // A second pass on top of a failed first one would only add noise, so the test stops here.
    if (QTest::currentTestFailed())
        return;
    // Changed between passes (the size kept): the next pass reads it anew,
    // also the one read and never taken.
    QVERIFY(writeFile(QFile::decodeName(paths[3]), "UPPER\n"));
    QVERIFY(writeFile(QFile::decodeName(paths[9]), "NINE\n"));
    pass(-1);
    // Ends the reader once both passes are checked.
    ahead.stop();
}

// A stream keeps its source's folder (shared) and name apart; opening them
// must find what opening the whole path finds, whatever the path looks like.
void TestIsoWrite::sourcesOpenByFolderAndName()
{
    QVERIFY(writeFile(dir.filePath(QStringLiteral("split/in/a.txt")), "folder\n"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("split/bare.txt")), "bare\n"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.filePath(QStringLiteral("split"))));
    const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
    using engine::SourceFolder;
    using Found = SourceFolder::Found;
    // size is the size the source was added with. found and bytes are the expected outcome and
    // what reading the opened descriptor must give.
    struct Case {
        QByteArray path;
        off_t size;
        Found found;
        QByteArray bytes;
    };
    const QByteArray absolute = QFile::encodeName(dir.filePath(QStringLiteral("split/in/a.txt")));
    // Absolute size 9 against a 7-byte file gives Resized. A missing file or a folder that does
    // not exist gives Unopened. Opening the folder "in" itself gives NotAFile. None of these
    // yields a descriptor to read.
    const std::vector<Case> cases = {
        {absolute, 7, Found::AsAdded, "folder\n"},
        {"in/a.txt", 7, Found::AsAdded, "folder\n"},    // relative, from the working folder
        {"bare.txt", 5, Found::AsAdded, "bare\n"},       // no folder at all
        {absolute, 9, Found::Resized, {}},
        {"in/none.txt", 1, Found::Unopened, {}},
        {"gone/a.txt", 1, Found::Unopened, {}},         // a folder that cannot be held
        {QFile::encodeName(dir.path()) + "/split/in", 0, Found::NotAFile, {}},
    };
    // Reads what an opening gave and closes it; nothing when it failed.
    const auto readBack = [](int descriptor) {
        char bytes[16] = {};
        const ssize_t got = descriptor >= 0 ? ::read(descriptor, bytes, sizeof bytes) : 0;
        if (descriptor >= 0)
            ::close(descriptor);
        return QByteArray(bytes, int(got));
    };
    // byPath opens each case by its whole path and bySplit by its split folder and name. Both must
    // agree on found and on the bytes read.
    SourceFolder byPath, bySplit;
    struct stat facts {};
    Found found {};
    for (const Case &c : cases) {
        const std::string_view path(c.path.constData(), size_t(c.path.size()));
        const auto [folder, name] = SourceFolder::split(path);
        const int fromFolder =
            bySplit.openAsAdded(folder, std::string(name).c_str(), c.size, facts, found);
        QVERIFY2(found == c.found, c.path.constData());
        QCOMPARE(readBack(fromFolder), c.bytes);
        const int whole = byPath.openAsAdded(path, c.size, facts, found);
        QVERIFY2(found == c.found, c.path.constData());
        QCOMPARE(readBack(whole), c.bytes);
    }
    // A folder replaced since: the held one serves until forget().
    const std::string folder =
        QFile::encodeName(dir.filePath(QStringLiteral("split/in"))).toStdString();
    const QByteArray old("folder\n"), newer("newer\n");
    // This first opening makes bySplit hold the folder "split/in", which the next openings reuse.
    QCOMPARE(readBack(bySplit.openAsAdded(folder, "a.txt", 7, facts, found)), old);
    QVERIFY(QDir().rename(dir.filePath(QStringLiteral("split/in")),
                          dir.filePath(QStringLiteral("split/old"))));
    // The new file is 6 bytes, so the openings below pass 7 while the old file is expected and 6
    // once the new one is.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("split/in/a.txt")), newer));
    QCOMPARE(readBack(bySplit.openAsAdded(folder, "a.txt", 7, facts, found)), old);
    bySplit.forget();
    QCOMPARE(readBack(bySplit.openAsAdded(folder, "a.txt", 6, facts, found)), newer);
}

// The file is built into the tree at 50000 bytes and then removed, cut to 20000 or grown to 80000
// before the write.
void TestIsoWrite::changedSourceFailsTheWrite_data()
{
    QTest::addColumn<int>("newSize"); // -1: the file is gone
    QTest::newRow("vanished") << -1;
    QTest::newRow("shrunk") << 20000;
    QTest::newRow("grown") << 80000;
}

void TestIsoWrite::changedSourceFailsTheWrite()
{
    QFETCH(int, newSize);
    const QString f = dir.filePath(QStringLiteral("vanish/gone.bin"));
    QVERIFY(writeFile(f, QByteArray(50000, 'g')));
    DiscEngineHandle tree = buildTree({f}, QString(), "GONE");
    if (newSize < 0)
        QVERIFY(QFile::remove(f));
    else
        QVERIFY(writeFile(f, QByteArray(newSize, 'h')));
    DiscEngineHandle device = openRecorder("CdRom1000");
    Engine e;
    // The write must fail and name the changed source, whichever way it changed.
    QVERIFY(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                             &e.status, e.sense, tree, 0, 0, 0, 1, 5)
            != 0);
    QVERIFY2(e.text().contains(QStringLiteral("gone.bin")), e.message);
    DiscEngine_Destroy(&tree);
    DiscEngine_Destroy(&device);
}

void TestIsoWrite::injectedFailuresAndCancel()
{
    const QString f = dir.filePath(QStringLiteral("slow/big.bin"));
    QVERIFY(writeFile(f, QByteArray(4 * 1024 * 1024, 's')));
    DiscEngineHandle tree = buildTree({f}, QString(), "SLOW");
    Engine e;

    // CdRom1001 reports the messages configured under "fail" for these two operations, word for
    // word.
    DiscEngineHandle failing = openRecorder("CdRom1001");
    QVERIFY(DiscEngine_CdvdVadiduGrabber_TestUnitReady(failing, e.message, sizeof e.message,
                                                       &e.status, e.sense)
            != 0);
    QCOMPARE(e.text(), QStringLiteral("Medium not present"));
    QVERIFY(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(failing, e.message, sizeof e.message,
                                                             &e.status, e.sense, tree, 0, 0, 0, 1, 5)
            != 0);
    QCOMPARE(e.text(), QStringLiteral("Write error at sector 42"));
    DiscEngine_Destroy(&failing);

    // CdRom1003 has 65536 bytes of capacity against a 4 MiB image, so the write is refused as not
    // fitting.
    DiscEngineHandle tiny = openRecorder("CdRom1003");
    QVERIFY(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(tiny, e.message, sizeof e.message,
                                                             &e.status, e.sense, tree, 0, 0, 0, 1, 5)
            != 0);
    QVERIFY(e.text().contains(QStringLiteral("does not fit")));
    DiscEngine_Destroy(&tiny);

    // 4 MiB at 200 kB/s takes 20 s; a cancel after a moment stops it within a second.
    DiscEngineHandle slow = openRecorder("CdRom1002");
    int result = 0;
    // The writer thread gets its own Engine, so its message is not overwritten by calls made on
    // this thread.
    Engine writing;
    std::thread writer([&] {
        result = DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(
            slow, writing.message, sizeof writing.message, &writing.status, writing.sense, tree, 0,
            0, 0, 1, 5);
    });
    // The write is under way once bytes reach the image.
    QVERIFY(QTest::qWaitFor(
        [&] { return QFileInfo(dir.filePath(QStringLiteral("slow.img"))).size() > 0; }, 20000));
    // Timing starts only after the cancel is issued and includes waiting for the writer thread to
    // end.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_Cancel(slow), 0);
    writer.join();
    QVERIFY(clock.elapsed() < 1000);
    QVERIFY(result != 0);
    QCOMPARE(writing.text(), QStringLiteral("The operation was cancelled"));
    DiscEngine_Destroy(&slow);

    // The next job on the same recorder starts at once, and the cancel of
    // the last one does not carry over to it.
    slow = openRecorder("CdRom1002");
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_TestUnitReady(slow, e.message, sizeof e.message, &e.status,
                                                        e.sense)
                 == 0,
             e.message);
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_Blank(slow, e.message, sizeof e.message, &e.status, e.sense, 1)
                 == 0,
             e.message);
    DiscEngine_Destroy(&slow);
    DiscEngine_Destroy(&tree);
}

// Writes through the recorder configured with the libburn backend (CdRom1004, stdio.img): first a
// test write, then a real write. The result is verified and extracted.
void TestIsoWrite::libburnWritePath()
{
    const QString f = dir.filePath(QStringLiteral("stdio/Über.bin"));
    QByteArray data(400000, Qt::Uninitialized);
    // Byte i is i mod 253. Since 2048 mod 253 is 24, no sector repeats another, so shifted data
    // shows in the comparison.
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i % 253);
    QVERIFY(writeFile(f, data));
    DiscEngineHandle tree = buildTree({f}, QStringLiteral("Daten"), "STDIO");
    const auto releaseTree = qScopeGuard([&] { DiscEngine_Destroy(&tree); });
    DiscEngineHandle device = openRecorder("CdRom1004");
    QVERIFY(device);
    const auto releaseDevice = qScopeGuard([&] { DiscEngine_Destroy(&device); });
    Engine e;

    // A test write goes through libburn's path but writes nothing.
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                              &e.status, e.sense, tree, 0, 1, 0, 1, 5)
                 == 0,
             e.message);
    QCOMPARE(QFileInfo(imagePath("stdio.img")).size(), qint64(0));

    QVERIFY2(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                              &e.status, e.sense, tree, 0, 0, 0, 1, 5)
                 == 0,
             e.message);
    int verified = 0;
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, e.message, sizeof e.message, &e.status,
                                                     e.sense, tree, 0, &verified, 100)
                 == 0,
             e.message);
    const QString out = dir.filePath(QStringLiteral("stdio-out"));
    int code = -1;
    const QString log = run(QStringLiteral("xorriso"), {"-osirrox", "on", "-indev",
                                                        imagePath("stdio.img"), "-extract", "/", out},
                            &code);
    QVERIFY2(code == 0, qPrintable(log));
    QCOMPARE(readFile(out + QStringLiteral("/Daten/Über.bin")), data);
}

void TestIsoWrite::fileOverFourGiBIsWrittenWhole()
{
    // A sparse 4.5 GiB file with marks at its start, across the 4 GiB line
    // and at its end; the marks must read back at the same offsets.
    QTemporaryDir sources(pagecache::sparseFolder() + QStringLiteral("/iso-write-XXXXXX"));
    QVERIFY(sources.isValid());
    const QString big = sources.filePath(QStringLiteral("big.bin"));
    // 4831838208 is 4.5 × 1073741824, and across is 2^32 − 8. So the 11-byte "across-4GiB" has 8
    // bytes below the 4 GiB line and 3 above it.
    const qint64 size = Q_INT64_C(4831838208);
    const qint64 across = Q_INT64_C(4294967296) - 8;
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    const QList<QPair<qint64, QByteArray>> marks{
        {0, "start-mark"}, {across, "across-4GiB"}, {size - 8, "end-mark"}};
    for (const auto &mark : marks) {
        QVERIFY(file.seek(mark.first));
        // Each mark is clipped to the bytes left before size. "end-mark" is exactly 8 bytes at
        // size − 8, so the file is not grown.
        file.write(mark.second.left(int(qMin<qint64>(mark.second.size(), size - mark.first))));
    }
    file.close();

    DiscEngineHandle tree = buildTree({big}, QString(), "LARGE");
    const auto releaseTree = qScopeGuard([&] { DiscEngine_Destroy(&tree); });
    std::uint32_t high = 0;
    DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(tree, &high);
    // A file over 4 GiB makes the image at least 4 GiB, so the high 32 bits of its size are 1.
    QCOMPARE(high, 1u);
    DiscEngineHandle device = openRecorder("CdRom1005");
    const auto releaseDevice = qScopeGuard([&] { DiscEngine_Destroy(&device); });
    Engine e;
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, e.message, sizeof e.message,
                                                              &e.status, e.sense, tree, 0, 0, 0, 1, 5)
                 == 0,
             e.message);
    const QString image = imagePath("bd.img");
    const QString listing = run(QStringLiteral("xorriso"), {"-indev", image, "-lsl", "/big.bin"});
    QVERIFY2(listing.contains(QString::number(size)), qPrintable(listing));
    for (const auto &mark : marks) {
        const QString piece = dir.filePath(QStringLiteral("piece"));
        QFile::remove(piece);
        int code = -1;
        // Extracts up to 16 bytes at each mark's offset, and only 8 at the end mark, where 8 are
        // left. That is why every mark is checked by its first 8 bytes.
        const QString log = run(QStringLiteral("xorriso"),
                                {"-osirrox", "on", "-indev", image, "-extract_cut", "/big.bin",
                                 QString::number(mark.first),
                                 QString::number(qMin<qint64>(16, size - mark.first)), piece},
                                &code);
        QVERIFY2(code == 0, qPrintable(log));
        QVERIFY2(readFile(piece).startsWith(mark.second.left(8)), qPrintable(log));
    }
    // The multi-gigabyte image and source are removed so they do not stay in the scratch folders
    // for later tests.
    QFile::remove(image);
    QFile::remove(big);
}

void TestIsoWrite::reusedConvertersStartAfresh()
{
    // A closed converter is kept and is the next one of the same pair; a
    // conversion that failed halfway does not disturb the next name, and
    // another pair gets a converter of its own.
    engine::reuseIconvConverters();
    // Converts in one iconv call into 64 bytes of room. A failure gives an empty array, and
    // success gives only the bytes written: 64 minus the room left.
    const auto convert = [](iconv_t converter, const QByteArray &utf8) {
        QByteArray in = utf8, out(64, '\0');
        char *from = in.data(), *to = out.data();
        size_t left = size_t(in.size()), room = size_t(out.size());
        const size_t done = iconv(converter, &from, &left, &to, &room);
        return done == size_t(-1) ? QByteArray() : out.left(out.size() - qsizetype(room));
    };
    const int keptBefore = engine::keptIconvConverters();
    const iconv_t first = iconv_open("UCS-2BE", "UTF-8");
    QVERIFY(first != iconv_t(-1));
    // "ä" (C3 A4 in UTF-8) must become 00 E4 in UCS-2BE.
    QCOMPARE(convert(first, QByteArray("\xc3\xa4")), QByteArray("\x00\xe4", 2));
    QVERIFY(convert(first, QByteArray("a\xc3")).isEmpty()); // ends inside "ä"
    QCOMPARE(iconv_close(first), 0);
    const int kept = engine::keptIconvConverters();
    // After the close, at least this converter is kept, and the count has not shrunk.
    QVERIFY(kept >= 1 && kept >= keptBefore);
    const iconv_t second = iconv_open("UCS-2BE", "UTF-8");
    // Opening the same pair again hands back the kept converter, and the kept count drops by one.
    QCOMPARE(second, first);
    QCOMPARE(engine::keptIconvConverters(), kept - 1);
    // "ß!" must give exactly 00 DF 00 21. Nothing from the earlier failed conversion may appear in
    // the output.
    QCOMPARE(convert(second, QByteArray("\xc3\x9f!")), QByteArray("\x00\xdf\x00!", 4));
    const iconv_t other = iconv_open("UTF-8", "UCS-2BE");
    // A different pair must get a working converter of its own, not the one kept for UCS-2BE.
    QVERIFY(other != iconv_t(-1) && other != second);
    QCOMPARE(convert(other, QByteArray("\x00\xe4", 2)), QByteArray("\xc3\xa4"));
    QCOMPARE(iconv_close(other), 0);
    QCOMPARE(iconv_close(second), 0);

    // Each thread keeps converters of its own and closes them when it ends
    // (the leak check of the test build reports any it would leave open);
    // what this thread keeps is not disturbed.
    const int keptHere = engine::keptIconvConverters();
    QList<std::uintptr_t> opened;
    QList<QByteArray> converted;
    // Three open–close rounds of one pair on a fresh thread. Its results are read only after join.
    std::thread worker([&] {
        for (int round = 0; round < 3; ++round) {
            const iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
            opened << reinterpret_cast<std::uintptr_t>(converter);
            converted << convert(converter, QByteArray("\xc3\xa4"));
            iconv_close(converter);
        }
    });
    worker.join();
    QCOMPARE(opened.size(), 3);
    QVERIFY(opened[0] != reinterpret_cast<std::uintptr_t>(iconv_t(-1)));
    // Every round after the first gets back the converter closed in the round before it.
    QCOMPARE(opened[1], opened[0]);
    QCOMPARE(opened[2], opened[0]);
    QCOMPARE(converted, QList<QByteArray>(3, QByteArray("\xe4\x00", 2)));
    // The worker's converters leave this thread's kept count unchanged.
    QCOMPARE(engine::keptIconvConverters(), keptHere);

    // A converter this thread had from its own, closed by another thread,
    // is closed there (the leak check reports it otherwise) and leaves this
    // thread's converters converting their own pairs, also once reused.
    const iconv_t lent = iconv_open("UCS-2BE", "UTF-8");
    QVERIFY(lent != iconv_t(-1));
    std::thread([&] { iconv_close(lent); }).join();
    // Alternates the two pairs for several rounds, so each converter is reused after the lent one
    // was closed elsewhere. Each must still convert its own pair.
    for (int round = 0; round < 4; ++round) {
        const iconv_t wide = iconv_open("UTF-16LE", "UTF-8");
        QCOMPARE(convert(wide, QByteArray("\xc3\xa4")), QByteArray("\xe4\x00", 2));
        QCOMPARE(iconv_close(wide), 0);
        const iconv_t narrow = iconv_open("UCS-2BE", "UTF-8");
        QCOMPARE(convert(narrow, QByteArray("\xc3\xa4")), QByteArray("\x00\xe4", 2));
        QCOMPARE(iconv_close(narrow), 0);
    }
}

void TestIsoWrite::passesAfterPassesAndTreesLeftForExit()
{
    // A pass keeps its spent source until the next one: the next pass
    // gives the same bytes, and the tree ends without a leak.
    const QString a = dir.filePath(QStringLiteral("exit/a.txt"));
    const QString big = dir.filePath(QStringLiteral("exit/big.bin"));
    QVERIFY(writeFile(a, "a\n"));
    QVERIFY(writeFile(big, QByteArray(3 << 20, 'b')));
    DiscEngineHandle device = openRecorder("CdRom1000");
    QVERIFY(device);
    const auto releaseDevice = qScopeGuard([&] { DiscEngine_Destroy(&device); });
    Engine e;
    const auto write = [&](DiscEngineHandle tree) {
        return DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(
            device, e.message, sizeof e.message, &e.status, e.sense, tree, 0, 0, 0, 1, 5);
    };
    // Used as the baseline: each tree below may start threads, and after it is left or destroyed
    // the count must fall back to this number.
    const int before = threads::threadCount();

    DiscEngineHandle written = buildTree({a, big}, QString(), "AGAIN");
    QVERIFY(written);
    QVERIFY2(write(written) == 0, e.message);
    const QByteArray first = readFile(imagePath("dvd.img"));
    // The image is removed between the writes, so the second pass must produce the whole image
    // again, byte for byte.
    QFile::remove(imagePath("dvd.img"));
    QVERIFY2(write(written) == 0, e.message);
    QCOMPARE(readFile(imagePath("dvd.img")), first);
    QCOMPARE(DiscEngine_LeaveForExit(&written), 0);
    // LeaveForExit clears the caller's handle, and the threads the tree started must end.
    QVERIFY(!written);
    QTRY_COMPARE(threads::threadCount(), before);

    // Built and never written, its source already produces on a thread of
    // its own: leaving the tree stops it.
    DiscEngineHandle built = buildTree({a}, QString(), "BUILT");
    QVERIFY(built);
    // Building alone already raises the thread count above the baseline.
    QVERIFY(threads::threadCount() > before);
    QCOMPARE(DiscEngine_LeaveForExit(&built), 0);
    QVERIFY(!built);
    QTRY_COMPARE(threads::threadCount(), before);

    // A checksum list sums on a thread that waits between passes: such a
    // tree is destroyed, not left with the thread waiting.
    DiscEngineHandle summed = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Create(&summed, e.message, sizeof e.message,
                                                     &e.status, quiet, nullptr, 1, 1, 1, 1),
             0);
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(summed), node = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(summed, e.message, sizeof e.message, &e.status,
                                                  QFile::encodeName(big).constData(), nullptr, 2,
                                                  &root, &node),
             0);
    // The checksum list is added after the file and before BuildImage.
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_AddChecksumList(summed, e.message, sizeof e.message),
             0);
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_BuildImage(summed, e.message, sizeof e.message,
                                                         &e.status, 0, 0, 1, "SUMS", "", ""),
             0);
    QVERIFY2(write(summed) == 0, e.message);
    QVERIFY(threads::threadCount() > before);
    QCOMPARE(DiscEngine_LeaveForExit(&summed), 0);
    QVERIFY(!summed);
    QTRY_COMPARE(threads::threadCount(), before);

    // A recorder is released as DiscEngine_Destroy releases it; nothing and
    // null are ignored.
    QCOMPARE(DiscEngine_LeaveForExit(&device), 0);
    QVERIFY(!device);
    device = openRecorder("CdRom1000");
    QVERIFY(device);
    DiscEngineHandle none = nullptr;
    QCOMPARE(DiscEngine_LeaveForExit(&none), 0);
    // A null handle and a null pointer to a handle are both accepted and return 0.
    QCOMPARE(DiscEngine_LeaveForExit(nullptr), 0);
}

// Runs the tests without a GUI application object. The moc include supplies the meta-object code
// for the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestIsoWrite)
#include "test_iso_write.moc"
