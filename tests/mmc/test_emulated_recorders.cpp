// Pellandra on emulated MMC recorders: the scan finds them as real drives
// (named "CdRom<n>") and shows what the description says; the program run
// unattended burns to one, read back by 7-Zip. The test runs with
// libmmcdrive preloaded and describes its drives in $MMC_DRIVES.

#include "drives/cd_devices.h"
#include "engine/DiscEngine.h"
#include "support/ProgramRun.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

const DriveRecord *recordNamed(const QList<DriveRecord> &records, const char *name)
{
    for (const DriveRecord &record : records)
        if (record.deviceName == name)
            return &record;
    return nullptr;
}

} // namespace

class TestEmulatedRecorders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scanShowsTheDescribedRecorders_data();
    void scanShowsTheDescribedRecorders();
    void unattendedBurnOnAnEmulatedRecorder_data();
    void unattendedBurnOnAnEmulatedRecorder();

private:
    QString path(const QString &relative) const { return m_work.filePath(relative); }
    QTemporaryDir m_work;
};

void TestEmulatedRecorders::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libmmcdrive")),
             "run through CTest, which preloads the emulated recorder");
    QVERIFY(m_work.isValid());
    // Only the emulated recorders: no virtual ones.
    QVERIFY(put(path("virtual.json"), R"({"drives":[]})"));
    qputenv("PELLANDRA_VIRTUAL_DRIVES", QFile::encodeName(path("virtual.json")));
    qputenv("MMC_DRIVES", QFile::encodeName(path("drives.json")));
    QVERIFY(put(path("drives.json"), R"({"drives":[
        {"address":"/dev/sr20","vendor":"ACME","product":"CD Writer 52","revision":"1.07",
         "medium":"CD-R","image":"cdr.img","speeds":[8467,7056,1764]},
        {"address":"/dev/sr21","vendor":"PLEXTOR","product":"DVDR PX-880SA","revision":"1.12",
         "medium":"DVD+RW","image":"dvdrw.img","formatted":true},
        {"address":"/dev/sr22","vendor":"PIONEER","product":"BD-RW BDR-209M","revision":"1.10",
         "medium":"BD-R","image":"bdr.img","used":5000,"speeds":[26970,8990]}]})"));
    QCOMPARE(DiscEngine_UpStartEx(), 0);
}

void TestEmulatedRecorders::scanShowsTheDescribedRecorders_data()
{
    QTest::addColumn<int>("transport");
    QTest::newRow("SPTI") << int(DISCENGINE_TRANSPORT_SPTI);
    QTest::newRow("SPTD") << int(DISCENGINE_TRANSPORT_SPTD);
    QTest::newRow("ASPI") << int(DISCENGINE_TRANSPORT_ASPI);
}

void TestEmulatedRecorders::scanShowsTheDescribedRecorders()
{
    QFETCH(int, transport);
    cd_devices devices;
    devices.transportCode = transport;
    devices.scanDevices();
    QCOMPARE(devices.devices.size(), 3);

    struct Expected {
        const char *name, *vendor, *product, *revision, *driveText;
        int discType;
        quint64 freeSectors;
        QList<quint32> speeds; // KB/s, as the Target list offers them: slowest first
    };
    const Expected rows[] = {
        {"CdRom20", "ACME", "CD Writer 52", "1.07", "/dev/sr20", DISCENGINE_DISC_CD_R, 359847,
         {1764, 7056, 8467}},
        {"CdRom21", "PLEXTOR", "DVDR PX-880SA", "1.12", "/dev/sr21", DISCENGINE_DISC_DVD_PLUS_RW,
         2295104, {3324, 5540, 11080, 22160}},
        // Sessions on a BD-R start on a 32-sector boundary: 5000 used, next at 5024.
        {"CdRom22", "PIONEER", "BD-RW BDR-209M", "1.10", "/dev/sr22", DISCENGINE_DISC_BD_R,
         12219392 - 5024, {8990, 26970}},
    };
    for (const Expected &e : rows) {
        const DriveRecord *record = transport == DISCENGINE_TRANSPORT_ASPI
            ? &devices.devices[&e - rows]
            : recordNamed(devices.devices, e.name);
        QVERIFY2(record, e.name);
        QCOMPARE(record->vendor, QString::fromLatin1(e.vendor));
        QCOMPARE(record->product, QString::fromLatin1(e.product));
        QCOMPARE(record->revision, QString::fromLatin1(e.revision));
        QCOMPARE(record->driveText, QString::fromLatin1(e.driveText));
        QCOMPARE(record->discType, e.discType);
        QCOMPARE(record->freeSpace, e.freeSectors * 2048);
        QList<quint32> speeds;
        for (const media::SpeedEntry &speed : record->writeSpeeds)
            speeds.append(speed.speed);
        QCOMPARE(speeds, e.speeds);
    }
}

void TestEmulatedRecorders::unattendedBurnOnAnEmulatedRecorder_data()
{
    QTest::addColumn<QString>("recorder"); // position in the Target list, from 1
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("CD-R, ISO9660") << QStringLiteral("1") << QStringLiteral("cdr.img") << QStringLiteral("0");
    QTest::newRow("DVD+RW, UDF") << QStringLiteral("2") << QStringLiteral("dvdrw.img") << QStringLiteral("1");
}

void TestEmulatedRecorders::unattendedBurnOnAnEmulatedRecorder()
{
    QFETCH(QString, recorder);
    QFETCH(QString, image);
    QFETCH(QString, fileSystem);
    QVERIFY(put(path("src/notes/today.txt"), "burned on an emulated recorder\n"));
    QByteArray big(1024 * 1024 + 5, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 31 >> 3);
    QVERIFY(put(path("src/big.bin"), big));
    QProcessEnvironment env = programrun::environment(path("home"), path("virtual.json"));
    env.insert(QStringLiteral("MMC_DRIVES"), path("drives.json"));
    const programrun::Outcome outcome = programrun::run(
        {"/ADD=" + path("src/notes"), "/ADD=" + path("src/big.bin"), "/VADIDU=" + recorder,
         "/FS=" + fileSystem, "/BURN", "/QUIT"},
        env);
    QVERIFY2(outcome.finished, qPrintable(outcome.log));
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.log + outcome.errors));
    QVERIFY2(outcome.log.contains(QLatin1String("Burning successfully completed")), qPrintable(outcome.log));
    const QString out = path("read-" + image);
    QProcess sevenZip;
    sevenZip.start(QStringLiteral("7zz"), {"x", "-y", fileSystem == "1" ? "-tudf" : "-tiso", "-o" + out, path(image)});
    QVERIFY(sevenZip.waitForFinished(120000));
    QCOMPARE(sevenZip.exitCode(), 0);
    QCOMPARE(programrun::contents(out + "/notes/today.txt"), QByteArray("burned on an emulated recorder\n"));
    QCOMPARE(programrun::contents(out + "/big.bin"), big);
}

QTEST_MAIN(TestEmulatedRecorders)
#include "test_emulated_recorders.moc"
