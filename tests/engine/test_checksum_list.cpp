// The SHA256SUMS list: its size known before its sums, lines sha256sum
// reads (escaped names included), sums taken from the stream or, where the
// stream did not see a file, from its source; and verification naming a
// file whose bytes on the disc do not match the list.

#include "engine/ChecksumList.h"
#include "engine/DiscEngine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

void quiet(int, void *, void *, void *) {}

// An empty ISO9660 + Joliet tree; null when the engine cannot make one.
DiscEngineHandle newTree()
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    DiscEngineHandle tree = nullptr;
    DiscEngine_ISO9660JolietFileTree_Create(&tree, message, sizeof message, &status, quiet, nullptr,
                                            1, 1, 1, 1);
    return tree;
}

// Builds `tree` and writes it onto the virtual DVD (dvd.img): the recorder
// handle, or null with libisofs' or the recorder's reason in `message`.
DiscEngineHandle writeToDvd(DiscEngineHandle tree, const char *label,
                            char (&message)[DISCENGINE_MESSAGE_SIZE])
{
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    DiscEngineHandle device = nullptr;
    if (DiscEngine_ISO9660JolietFileTree_BuildImage(tree, message, sizeof message, &status, 0, 0, 1,
                                                    label, "", "")
            != 0
        || DiscEngine_CdvdVadiduGrabber_CreateEx(&device, message, sizeof message, &status, sense,
                                                 quiet, nullptr, "CdRom1000", 0)
               != 0
        || DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, message, sizeof message, &status,
                                                            sense, tree, 0, 0, 0, 1, 5)
               != 0)
        DiscEngine_Destroy(&device);
    return device;
}

// Bytes this process has read with read(2) and its kin so far.
qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

class TestChecksumList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void linesAreWhatSha256sumReads();
    void streamedSumsOnEitherThreadAgree();
    void fileWhoseDiscBytesDisagreeIsNamed();
    void listIsWrittenAfterEveryFile();
    void namesOfOneFileAreReadOnce();

private:
    QTemporaryDir m_dir;
};

void TestChecksumList::initTestCase()
{
    QVERIFY(writeFile(m_dir.filePath(QStringLiteral("drives.json")),
                      R"({ "drives": [ { "product": "DVD", "discType": 9,
                           "capacityBytes": 4700372992, "image": "dvd.img" } ] })"));
    qputenv("PELLANDRA_VIRTUAL_DRIVES", m_dir.filePath(QStringLiteral("drives.json")).toLocal8Bit());
    DiscEngine_UpStartEx();
}

void TestChecksumList::linesAreWhatSha256sumReads()
{
    struct File {
        std::string path;
        QByteArray bytes;
        bool streamed;
    };
    const std::vector<File> files = {
        {"z/last.txt", "last\n", true},
        {"a b/spaced name.txt", "spaced\n", false},         // its sum read from the source
        {"odd/back\\slash", QByteArray(5000, 'x'), true},   // escaped, line starts with "\"
        {"odd/line\nbreak", "two\nlines", false},
        {"empty", QByteArray(), false},
        {"odd/return\r", "ends in a carriage return", true}, // escaped, or sha256sum drops it
        {"odd/in\rside", "inside", false},                   // left as it is
    };
    engine::ChecksumList list;
    for (size_t i = 0; i < files.size(); ++i) {
        const QString source = m_dir.filePath(QStringLiteral("list/%1").arg(i));
        QVERIFY(writeFile(source, files[i].bytes));
        QCOMPARE(list.add(files[i].path, QFile::encodeName(source).toStdString(),
                          std::uint64_t(files[i].bytes.size())),
                 int(i));
        if (files[i].streamed) {
            engine::ChecksumList::Hasher hasher;
            hasher.begin();
            hasher.update(files[i].bytes.constData(), size_t(files[i].bytes.size()));
            list.streamed(int(i), hasher.finish());
        }
    }
    const std::uint64_t size = list.size();
    std::string content(size, '\0');
    std::string error;
    QVERIFY2(list.read(0, content.data(), size, error), error.c_str());
    // Pieces at odd offsets give the same bytes; nothing past the end.
    std::string again(size, '\0');
    QVERIFY(list.read(0, again.data(), 7, error) && list.read(7, again.data() + 7, size - 7, error));
    QCOMPARE(again, content);
    QVERIFY(!list.read(size - 1, again.data(), 2, error));

    const QString expected = QStringLiteral("%1  a b/spaced name.txt\n"
                                            "%2  empty\n"
                                            "\\%3  odd/back\\\\slash\n"
                                            "%6  odd/in\rside\n"
                                            "\\%4  odd/line\\nbreak\n"
                                            "\\%7  odd/return\\r\n"
                                            "%5  z/last.txt\n")
                                 .arg(sha256(files[1].bytes), sha256(files[4].bytes),
                                      sha256(files[2].bytes), sha256(files[3].bytes),
                                      sha256(files[0].bytes), sha256(files[6].bytes),
                                      sha256(files[5].bytes));
    QCOMPARE(QString::fromStdString(content), expected);
    QVERIFY(list.disagreeing().empty());

    // Fixed once produced: a later pass that sees other bytes changes the
    // list's content no more, and the file is named as disagreeing.
    engine::ChecksumList::Hasher hasher;
    hasher.begin();
    hasher.update("changed", 7);
    list.streamed(0, hasher.finish());
    QVERIFY(list.read(0, again.data(), size, error));
    QCOMPARE(again, content);
    QCOMPARE(list.disagreeing(), std::vector<int>{0});
}

// A pass hands files over in pieces, summed on the list's thread or, with
// sumHere(), on the pass's own; switching between files gives each file
// its own sum, and no sum is read from a source (there are none here).
void TestChecksumList::streamedSumsOnEitherThreadAgree()
{
    std::vector<QByteArray> files;
    for (int i = 0; i < 6; ++i) {
        QByteArray bytes(300000 * i + 17, Qt::Uninitialized);
        for (qsizetype at = 0; at < bytes.size(); ++at)
            bytes[at] = char((at * (i + 3)) >> 4);
        files.push_back(bytes);
    }
    engine::ChecksumList list;
    for (size_t i = 0; i < files.size(); ++i)
        list.add("f" + std::to_string(i), "/nonexistent/f" + std::to_string(i),
                 std::uint64_t(files[i].size()));
    for (size_t i = 0; i < files.size(); ++i) {
        list.sumHere(i % 3 == 1); // thread, here, thread, thread, here, thread
        list.beginFile(int(i));
        for (qsizetype at = 0; at < files[i].size(); at += 65536)
            list.hashPiece(files[i].constData() + at, size_t(qMin<qsizetype>(65536, files[i].size() - at)));
        list.endFile();
    }
    list.sumHere(false);
    std::string content(list.size(), '\0'), error;
    QVERIFY2(list.read(0, content.data(), content.size(), error), error.c_str());
    QString expected;
    for (size_t i = 0; i < files.size(); ++i)
        expected += QStringLiteral("%1  f%2\n").arg(sha256(files[i])).arg(i);
    QCOMPARE(QString::fromStdString(content), expected);
}

// The list's sums are taken as the files stream out, so the list must come
// after every file's data: a file written after it would be read a second
// time, at the list, to be summed. Names whose ISO9660 forms sort after
// "SHA256SUMS" (a folder "Zulu", "video.bin", "_under.bin") are the ones an
// order by name would put behind it.
void TestChecksumList::listIsWrittenAfterEveryFile()
{
    const QStringList names = {QStringLiteral("alpha.bin"), QStringLiteral("video.bin"),
                               QStringLiteral("_under.bin"), QStringLiteral("Zulu/z.bin"),
                               QStringLiteral("Beta/b.bin")};
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    DiscEngineHandle tree = newTree();
    QVERIFY(tree);
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree);
    for (int i = 0; i < names.size(); ++i) {
        const QString source = m_dir.filePath(QStringLiteral("order/") + names[i]);
        // 4 KiB of one letter per file: found in the image by its content.
        QVERIFY(writeFile(source, QByteArray(4096, char('k' + i))));
        DiscEngineNode parent = root, node = nullptr;
        const qsizetype slash = names[i].indexOf('/');
        if (slash > 0) {
            const QByteArray folder = names[i].left(slash).toUtf8();
            QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, message, sizeof message, &status,
                                                          nullptr, folder.constData(), 2, &root,
                                                          &parent),
                     0);
        }
        QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, message, sizeof message, &status,
                                                      QFile::encodeName(source).constData(),
                                                      nullptr, 2, &parent, &node),
                 0);
    }
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_AddChecksumList(tree, message, sizeof message), 0);
    DiscEngineHandle device = writeToDvd(tree, "ORDER", message);
    QVERIFY2(device, message);
    DiscEngine_Destroy(&device);
    DiscEngine_Destroy(&tree);

    QFile image(m_dir.filePath(QStringLiteral("dvd.img")));
    QVERIFY(image.open(QIODevice::ReadOnly));
    const QByteArray bytes = image.readAll();
    const qint64 list = bytes.indexOf(QByteArray(sha256(QByteArray(4096, 'k')) + "  alpha.bin\n"));
    QVERIFY(list > 0);
    for (int i = 0; i < names.size(); ++i) {
        const qint64 data = bytes.indexOf(QByteArray(4096, char('k' + i)));
        QVERIFY2(data > 0 && data < list, qPrintable(names[i]));
    }
}

// One file reached by several names (a hard link, a symbolic link, the
// same file added to a second folder) is held once by the image and
// streamed once: every name's line gets that sum without the file being
// read again for the others.
void TestChecksumList::namesOfOneFileAreReadOnce()
{
    constexpr qint64 kSize = 8 << 20;
    QByteArray bytes(kSize, Qt::Uninitialized);
    for (qint64 at = 0; at < kSize; ++at)
        bytes[at] = char((at * 7) >> 9);
    const QString file = m_dir.filePath(QStringLiteral("names/a.bin"));
    const QString hardLink = m_dir.filePath(QStringLiteral("names/b.bin"));
    const QString symbolicLink = m_dir.filePath(QStringLiteral("names/c.bin"));
    QVERIFY(writeFile(file, bytes));
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(hardLink).constData()), 0);
    QVERIFY(QFile::link(file, symbolicLink));

    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    DiscEngineHandle tree = newTree();
    QVERIFY(tree);
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree), again = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, message, sizeof message, &status, nullptr,
                                                  "again", 2, &root, &again),
             0);
    const std::pair<QString, DiscEngineNode *> adds[] = {
        {file, &root}, {hardLink, &root}, {symbolicLink, &root}, {file, &again}};
    for (const auto &[source, parent] : adds) {
        DiscEngineNode node = nullptr;
        QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, message, sizeof message, &status,
                                                      QFile::encodeName(source).constData(),
                                                      nullptr, 2, parent, &node),
                 0);
    }
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_AddChecksumList(tree, message, sizeof message), 0);
    const qint64 before = bytesReadSoFar();
    DiscEngineHandle device = writeToDvd(tree, "NAMES", message);
    const qint64 read = bytesReadSoFar() - before;
    QVERIFY2(device, message);
    DiscEngine_Destroy(&device);
    DiscEngine_Destroy(&tree);
    QVERIFY(before >= 0);
    QVERIFY2(read < kSize * 3 / 2, qPrintable(QString::number(read)));

    QFile image(m_dir.filePath(QStringLiteral("dvd.img")));
    QVERIFY(image.open(QIODevice::ReadOnly));
    const QByteArray sum = sha256(bytes);
    QVERIFY(image.readAll().contains(sum + "  a.bin\n" + sum + "  again/a.bin\n" + sum
                                     + "  b.bin\n" + sum + "  c.bin\n"));
}

// The disc holds a file the list does not describe (its bytes changed on
// the disc and at the source alike, so the comparison alone finds
// nothing): verification names it against the list.
void TestChecksumList::fileWhoseDiscBytesDisagreeIsNamed()
{
    const QString source = m_dir.filePath(QStringLiteral("disagree/f.bin"));
    QVERIFY(writeFile(source, QByteArray(100000, 'a')));
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    DiscEngineHandle tree = newTree(), device = nullptr;
    QVERIFY(tree);
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree), node = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, message, sizeof message, &status,
                                                  QFile::encodeName(source).constData(), nullptr, 2,
                                                  &root, &node),
             0);
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_AddChecksumList(tree, message, sizeof message), 0);
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_AddChecksumList(tree, message, sizeof message), -1);
    device = writeToDvd(tree, "SUMS", message);
    QVERIFY2(device, message);
    int verified = 0;
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, message, sizeof message, &status, sense,
                                                     tree, 0, &verified, 100)
                 == 0,
             message);
    std::int64_t files = 0, checked = 0;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(tree, &files, nullptr, &checked), 0);
    QCOMPARE(files, 2); // the file and the list
    QCOMPARE(checked, 1);

    QFile image(m_dir.filePath(QStringLiteral("dvd.img")));
    QVERIFY(image.open(QIODevice::ReadWrite));
    const qint64 at = image.readAll().indexOf(QByteArray(4096, 'a'));
    QVERIFY(at > 0 && image.seek(at + 500) && image.write("b", 1) == 1);
    image.close();
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadWrite) && file.seek(500) && file.write("b", 1) == 1);
    file.close();
    QVERIFY(DiscEngine_CdvdVadiduGrabber_VerifyTree(device, message, sizeof message, &status, sense,
                                                    tree, 0, &verified, 100)
            != 0);
    QCOMPARE(QByteArray(message),
             QByteArray("Verification failed: the checksum list on the disc does not match /f.bin"));
    char what[64] = {};
    int kind = -1;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyTotals(tree, nullptr, nullptr, nullptr), 1);
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_GetVerifyFinding(tree, 0, what, sizeof what, &kind,
                                                               nullptr, nullptr),
             0);
    QCOMPARE(kind, int(DISCENGINE_VERIFY_CHECKSUM));
    QCOMPARE(QByteArray(what), QByteArray("/f.bin"));
    DiscEngine_Destroy(&device);
    DiscEngine_Destroy(&tree);
}

QTEST_GUILESS_MAIN(TestChecksumList)
#include "test_checksum_list.moc"
