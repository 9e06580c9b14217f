/*
 * Checks how the engine learns its virtual recorders. parseVirtualDriveConfig turns JSON text into
 * drive specs, resolving relative image paths against a given folder and naming the given file in
 * its warnings; loadVirtualDriveConfig adds the reading of the file. A malformed or unreadable
 * file yields no drives and exactly one warning with its reason. DiscEngine_UpStartEx reads the
 * file named by an environment variable into state() on the first start only, and writeMessage
 * copies text into a fixed C buffer.
 */
#include "engine/DiscEngine.h"
#include "engine/EngineState.h"
#include "engine/VirtualDriveConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace engine;

namespace {

// A drive entry with every field set, shared by the parsing test and the start test. Its write
// speeds are listed out of order.
const char *kExample = R"({ "drives": [ {
    "vendor": "PELLANDRA", "product": "Virtual DVD+RW", "revision": "1.0",
    "driveText": "/dev/vsr0",
    "transports": [1, 2, 3],
    "backend": "virtual",
    "discType": 9,
    "capacityBytes": 4700372992, "usedBytes": 0, "trackFlag": 0,
    "maxWriteSpeed": 16620, "writeSpeeds": [16620, 4155, 8310],
    "image": "disc.img",
    "bytesPerSecond": 0,
    "fail": { "TestUnitReady": "Medium not present" }
} ] })";

} // namespace

class TestEngineStart : public QObject {
    Q_OBJECT
private slots:
    void designExampleIsRead();
    void defaultsAndSecondBackend();
    void malformedFilesAreRefusedWithReason_data();
    void malformedFilesAreRefusedWithReason();
    void missingFileIsAWarning_data();
    void missingFileIsAWarning();
    void messagesAreCutAtCharacterBoundaries();
    void upStartLoadsRecordersOnceAndLaterOperationsFailClearly();
};

void TestEngineStart::designExampleIsRead()
{
    // The folder /srv/discs is the base for relative images; d.json only appears in warnings.
    const VirtualDriveConfig config =
        parseVirtualDriveConfig(kExample, QStringLiteral("/srv/discs"), QStringLiteral("d.json"));
    QVERIFY2(config.warnings.isEmpty(), qPrintable(config.warnings.join('\n')));
    QCOMPARE(config.drives.size(), qsizetype(1));
    const VirtualDriveSpec &drive = config.drives.first();
    QCOMPARE(drive.product, QStringLiteral("Virtual DVD+RW"));
    QCOMPARE(drive.driveText, QStringLiteral("/dev/vsr0"));
    QCOMPARE(drive.transports, (QList<int>{1, 2, 3}));
    QCOMPARE(drive.discType, 9);
    QCOMPARE(drive.capacityBytes, Q_INT64_C(4700372992));
    // The speeds come back sorted ascending, whatever order the file lists them in.
    QCOMPARE(drive.writeSpeeds, (QList<quint32>{4155, 8310, 16620}));
    // A relative image name is joined to the base folder.
    QCOMPARE(drive.imagePath, QStringLiteral("/srv/discs/disc.img"));
    QCOMPARE(drive.failures.value(QStringLiteral("TestUnitReady")), QStringLiteral("Medium not present"));
    QVERIFY(drive.backend == VirtualDriveSpec::Backend::Virtual);
}

void TestEngineStart::defaultsAndSecondBackend()
{
    // The first drive gives only an image, so every other field takes its default. The second
    // picks the libburn backend and a single transport.
    const VirtualDriveConfig config = parseVirtualDriveConfig(
        R"({"drives":[{"image":"/abs/x.img"},{"image":"../y.img","backend":"libburn","transports":[2]}]})",
        QStringLiteral("/srv/discs"), QStringLiteral("d.json"));
    QVERIFY(config.warnings.isEmpty());
    QCOMPARE(config.drives.size(), qsizetype(2));
    QCOMPARE(config.drives[0].transports, (QList<int>{1, 2, 3}));
    // Disc type 14 is the default; discTypeName reports this code as Empty.
    QCOMPARE(config.drives[0].discType, 14);
    QCOMPARE(config.drives[0].imagePath, QStringLiteral("/abs/x.img"));
    // ../y.img is resolved against /srv/discs and normalised, giving /srv/y.img, while an absolute
    // image stays as written.
    QCOMPARE(config.drives[1].imagePath, QStringLiteral("/srv/y.img"));
    QCOMPARE(config.drives[1].transports, QList<int>{2});
    QVERIFY(config.drives[1].backend == VirtualDriveSpec::Backend::Libburn);
}

void TestEngineStart::malformedFilesAreRefusedWithReason_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("reason");

    // Each row holds one defect and the text its warning must contain. Recorders are counted from
    // 1 in these texts.
    QTest::newRow("not JSON") << QByteArray("{ drives: ") << "not valid JSON";
    QTest::newRow("binary") << QByteArray("\x00\xff\xfe", 3) << "not valid JSON";
    QTest::newRow("no drives list") << QByteArray("{\"drive\":[]}") << "\"drives\" list";
    QTest::newRow("top level list") << QByteArray("[]") << "\"drives\" list";
    QTest::newRow("drive not an object") << QByteArray("{\"drives\":[1]}") << "recorder 1 is not";
    QTest::newRow("no image") << QByteArray("{\"drives\":[{}]}") << "\"image\"";
    QTest::newRow("transport out of range")
        << QByteArray("{\"drives\":[{\"image\":\"a\",\"transports\":[4]}]}") << "\"transports\"";
    QTest::newRow("disc type a text")
        << QByteArray("{\"drives\":[{\"image\":\"a\",\"discType\":\"9\"}]}") << "\"discType\"";
    QTest::newRow("fractional capacity")
        << QByteArray("{\"drives\":[{\"image\":\"a\",\"capacityBytes\":1.5}]}") << "\"capacityBytes\"";
    // Used space beyond capacity is refused. So is used space that is not a whole number of
    // 2048-byte blocks, such as 100 in the next row.
    QTest::newRow("used beyond capacity")
        << QByteArray("{\"drives\":[{\"image\":\"a\",\"capacityBytes\":2048,\"usedBytes\":4096}]}")
        << "\"usedBytes\"";
    QTest::newRow("used not whole blocks")
        << QByteArray("{\"drives\":[{\"image\":\"a\",\"capacityBytes\":4096,\"usedBytes\":100}]}")
        << "multiple of 2048";
    QTest::newRow("unknown backend")
        << QByteArray("{\"drives\":[{\"image\":\"a\",\"backend\":\"tape\"}]}") << "\"backend\"";
    // The first recorder here is valid, yet the file still yields no drives, because one bad entry
    // rejects the whole file.
    QTest::newRow("unknown failing operation")
        << QByteArray("{\"drives\":[{\"image\":\"a\"},{\"image\":\"b\",\"fail\":{\"Burn\":\"x\"}}]}")
        << "recorder 2: \"fail\" names an unknown operation \"Burn\"";
}

void TestEngineStart::malformedFilesAreRefusedWithReason()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, reason);
    // The file name is given so the check below can find it in the warning.
    const VirtualDriveConfig config =
        parseVirtualDriveConfig(json, QStringLiteral("/tmp"), QStringLiteral("/tmp/d.json"));
    QVERIFY(config.drives.isEmpty());
    QCOMPARE(config.warnings.size(), qsizetype(1));
    QVERIFY2(config.warnings.first().contains(reason), qPrintable(config.warnings.first()));
    QVERIFY(config.warnings.first().contains(QStringLiteral("/tmp/d.json")));
}

void TestEngineStart::missingFileIsAWarning_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // Each unreadable path gives no drives and one warning. A device or a folder is refused as not
    // a regular file rather than read.
    QTest::newRow("missing") << "/nonexistent/d.json" << "cannot read";
    // A device or a pipe would be read without end (/dev/zero ate memory).
    QTest::newRow("a device") << "/dev/zero" << "not a regular file";
    QTest::newRow("a folder") << "/tmp" << "not a regular file";
}

void TestEngineStart::missingFileIsAWarning()
{
    QFETCH(QString, path);
    const VirtualDriveConfig config = loadVirtualDriveConfig(path);
    QVERIFY(config.drives.isEmpty());
    QCOMPARE(config.warnings.size(), qsizetype(1));
    QFETCH(QString, reason);
    QVERIFY2(config.warnings.first().contains(reason), qPrintable(config.warnings.first()));
}

void TestEngineStart::messagesAreCutAtCharacterBoundaries()
{
    char buffer[8];
    // The eight-byte buffer keeps abcde of this text and no part of the multi-byte characters
    // after it.
    writeMessage(buffer, sizeof buffer, QString::fromUtf8("abcdeäö"));
    QCOMPARE(QByteArray(buffer), QByteArray("abcde"));
    // A shorter text written after a longer one reads back alone, so the copy ends with its own
    // terminator.
    writeMessage(buffer, sizeof buffer, QStringLiteral("ok"));
    QCOMPARE(QByteArray(buffer), QByteArray("ok"));
}

void TestEngineStart::upStartLoadsRecordersOnceAndLaterOperationsFailClearly()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("drives.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kExample);
    file.close();
    qputenv("PELLANDRA_VIRTUAL_DRIVES", file.fileName().toLocal8Bit());

    // The first start reads the file named by the variable, and the drive's image resolves beside
    // drives.json in the temporary folder.
    QCOMPARE(DiscEngine_UpStartEx(), 0);
    QCOMPARE(state().virtualDrives.size(), qsizetype(1));
    QCOMPARE(state().virtualDrives.first().imagePath, dir.filePath(QStringLiteral("disc.img")));
    // On failure, the reason held in libburnProblem is shown.
    QVERIFY2(state().libburnReady, qPrintable(state().libburnProblem));
    QVERIFY(takeStartupWarnings().isEmpty());

    // A second start changes nothing, even with another file named.
    qputenv("PELLANDRA_VIRTUAL_DRIVES", "/nonexistent.json");
    QCOMPARE(DiscEngine_UpStartEx(), 0);
    QCOMPARE(state().virtualDrives.size(), qsizetype(1));
    // No warning for the nonexistent file confirms the second start did not try to read it.
    QVERIFY(takeStartupWarnings().isEmpty());
}

QTEST_GUILESS_MAIN(TestEngineStart)
#include "test_engine_start.moc"
