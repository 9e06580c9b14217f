// Pellandra on emulated MMC recorders: the scan finds them as real drives
// (named "CdRom<n>") and shows what the description says; the program run
// unattended burns to one, read back by 7-Zip. The test runs with
// libmmcdrive preloaded and describes its drives in $MMC_DRIVES.

#include "drives/cd_devices.h"
#include "engine/DiscEngine.h"
#include "support/ProgramRun.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Creates every missing parent folder first, so a nested path such as "simulated/file.bin" needs
// no separate mkdir; true only when the file opened and every byte was written, so a short write
// counts as failure.
bool put(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Bytes that are not all alike, so that a misplaced block shows.
QByteArray patterned(qsizetype size, int factor)
{
    // Each byte is (i * factor) >> 3, since * binds tighter than >>: with factor 7, bytes 0..8
    // become 0,0,0,2,3,4,5,6,7. Runs of equal bytes stay short, so a block written at the wrong
    // offset no longer compares equal.
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i * factor >> 3);
    return bytes;
}

// Linear search by deviceName that returns the first match. The pointer points into `records`, so
// it is valid only while that list is neither changed nor destroyed; nullptr when no record has
// the name.
const DriveRecord *recordNamed(const QList<DriveRecord> &records, const char *name)
{
    for (const DriveRecord &record : records)
        if (record.deviceName == name)
            return &record;
    return nullptr;
}

} // namespace

// Qt Test runs these slots in declaration order, and all of them except the SIGTERM and
// every-medium tests share m_work and its images. The order therefore matters: the scan and the
// test write expect cdr.img still blank, and only the later unattended burn writes to it.
class TestEmulatedRecorders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void scanShowsTheDescribedRecorders_data();
    void scanShowsTheDescribedRecorders();
    void aJobClosesAnOpenTrayAScanDoesNot();
    void aTestWriteLeavesTheDiscBlank();
    void aRecorderAnotherProgramHoldsIsBusy();
    void unattendedBurnOnAnEmulatedRecorder_data();
    void unattendedBurnOnAnEmulatedRecorder();
    void aSignalCancelsABurnOnARealRecorder();
    void everyMediumUnattended_data();
    void everyMediumUnattended();

private:
    // Every file the emulator reads or writes for the drives of initTestCase lives here, including
    // the images named in drives.json, which the tests read back as path("cdr.img") and the like.
    QString path(const QString &relative) const { return m_work.filePath(relative); }
    // Created once for the whole test object and removed with it, so images written by one slot
    // are still there for the next.
    QTemporaryDir m_work;
};

void TestEmulatedRecorders::initTestCase()
{
    // Without the preloaded library no emulated drive exists and every later check would fail for
    // an unrelated reason, so the run stops here with the hint.
    QVERIFY2(qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("libmmcdrive")),
             "run through CTest, which preloads the emulated recorder");
    // An empty virtual-drive list leaves only the five emulated recorders, which is what the
    // scan's count of 5 depends on.
    QVERIFY(m_work.isValid());
    // Only the emulated recorders: no virtual ones.
    QVERIFY(put(path("virtual.json"), R"({"drives":[]})"));
    qputenv("PELLANDRA_VIRTUAL_DRIVES", QFile::encodeName(path("virtual.json")));
    // The test process's own environment is changed, so the engine in this process and any child
    // started without its own environment, such as the xorriso holder below, see the same
    // description.
    qputenv("MMC_DRIVES", QFile::encodeName(path("drives.json")));
    // Five drives, /dev/sr20 to /dev/sr24, which the scan names CdRom20 to CdRom24. The last two
    // differ from a plain CD-R only by an open tray and by "test_write":false, and the tests use
    // them for exactly those two cases.
    QVERIFY(put(path("drives.json"), R"({"drives":[
        {"address":"/dev/sr20","vendor":"ACME","product":"CD Writer 52","revision":"1.07",
         "medium":"CD-R","image":"cdr.img","speeds":[8467,7056,1764]},
        {"address":"/dev/sr21","vendor":"PLEXTOR","product":"DVDR PX-880SA","revision":"1.12",
         "medium":"DVD+RW","image":"dvdrw.img","formatted":true},
        {"address":"/dev/sr22","vendor":"PIONEER","product":"BD-RW BDR-209M","revision":"1.10",
         "medium":"BD-R","image":"bdr.img","used":5000,"speeds":[26970,8990]},
        {"address":"/dev/sr23","medium":"CD-R","image":"tray.img","tray_open":true},
        {"address":"/dev/sr24","medium":"CD-RW","image":"cdrw.img","test_write":false}]})"));
    // Both description files must be in place before the engine starts.
    QCOMPARE(DiscEngine_UpStartEx(), 0);
}

void TestEmulatedRecorders::scanShowsTheDescribedRecorders_data()
{
    // The same scan is run over each transport, and each must find the same five drives with the
    // same details.
    QTest::addColumn<int>("transport");
    QTest::newRow("SPTI") << int(DISCENGINE_TRANSPORT_SPTI);
    QTest::newRow("SPTD") << int(DISCENGINE_TRANSPORT_SPTD);
    QTest::newRow("ASPI") << int(DISCENGINE_TRANSPORT_ASPI);
}

void TestEmulatedRecorders::scanShowsTheDescribedRecorders()
{
    QFETCH(int, transport);
    cd_devices devices;
    // The transport must be set before scanDevices, which reads it.
    devices.transportCode = transport;
    devices.scanDevices();
    QCOMPARE(devices.devices.size(), 5);

    // freeSectors counts 2048-byte sectors, and the record's freeSpace is compared in bytes.
    struct Expected {
        const char *name, *vendor, *product, *revision, *driveText;
        int discType;
        quint64 freeSectors;
        QList<quint32> speeds; // KB/s, as the Target list offers them: slowest first
    };
    // The expected speeds are the description's list sorted ascending: 8467,7056,1764 becomes
    // 1764,7056,8467. The DVD+RW has no "speeds" field, and the scan is expected to offer these
    // four for it.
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
        // Under ASPI the record is taken by position, so the scan must list the drives in the
        // order drives.json gives them, and rows[i] must match devices[i]. The other transports
        // are looked up by name.
        const DriveRecord *record = transport == DISCENGINE_TRANSPORT_ASPI
            ? &devices.devices[&e - rows]
            : recordNamed(devices.devices, e.name);
        QVERIFY2(record, e.name);
        QCOMPARE(record->vendor, QString::fromLatin1(e.vendor));
        QCOMPARE(record->product, QString::fromLatin1(e.product));
        QCOMPARE(record->revision, QString::fromLatin1(e.revision));
        QCOMPARE(record->driveText, QString::fromLatin1(e.driveText));
        QCOMPARE(record->discType, e.discType);
        // For the BD-R: 12219392 − 5024 = 12214368 free sectors, times 2048 bytes.
        QCOMPARE(record->freeSpace, e.freeSectors * 2048);
        QList<quint32> speeds;
        for (const media::SpeedEntry &speed : record->writeSpeeds)
            speeds.append(speed.speed);
        // Only the speed values are compared, so other fields of SpeedEntry may differ without
        // failing the test.
        QCOMPARE(speeds, e.speeds);
        // Test mode: a CD-R in a drive that simulates; never a DVD+RW or BD-R.
        QCOMPARE(record->testWritable, e.discType == DISCENGINE_DISC_CD_R);
    }
    // A CD-RW takes test writes, but not in a drive that cannot make them.
    const DriveRecord *noSimulation = transport == DISCENGINE_TRANSPORT_ASPI
        ? &devices.devices[4]
        : recordNamed(devices.devices, "CdRom24");
    // Index 4 under ASPI is the fifth description, /dev/sr24.
    QVERIFY(noSimulation);
    QCOMPARE(noSimulation->discType, int(DISCENGINE_DISC_CD_RW));
    QVERIFY(!noSimulation->testWritable);
}

// The scan reports no disc for the drive described with "tray_open", yet a job opened on it
// reports the CD-R, so the job must bring the disc in before it queries.
void TestEmulatedRecorders::aJobClosesAnOpenTrayAScanDoesNot()
{
    cd_devices devices;
    devices.transportCode = DISCENGINE_TRANSPORT_SPTI;
    devices.scanDevices();
    // SPTI is enough here, since the tray behaviour does not depend on the transport.
    const DriveRecord *record = recordNamed(devices.devices, "CdRom23");
    QVERIFY(record);
    QCOMPARE(record->discType, int(DISCENGINE_DISC_NONE));
    DiscEngineHandle job = nullptr;
    QString error;
    // The error text becomes the failure message, so a failed open shows why.
    QVERIFY2(devices.openByTransport(*record, false, nullptr, job, &error), qPrintable(error));
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_GetInsertedDiscType(job, message, sizeof message, &status, sense),
             int(DISCENGINE_DISC_CD_R));
    // Destroy takes the handle's address, so that the handle itself can be cleared.
    DiscEngine_Destroy(&job);
}

// Through the engine on the emulated CD-R (still blank here): the drive runs
// the write as a simulation and the disc stays blank.
void TestEmulatedRecorders::aTestWriteLeavesTheDiscBlank()
{
    // These buffers are shared by every engine call below. A failing call leaves its text in
    // message, which the test-write check prints.
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    // 200 KB of patterned data, enough to give the simulated write several sectors.
    QVERIFY(put(path("simulated/file.bin"), patterned(200 * 1024, 7)));
    DiscEngineHandle tree = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Create(&tree, message, sizeof message, &status, nullptr,
                                                     nullptr, 1, 1, 1, 1),
             0);
    // The new file is added under the root node, and node receives the node created for it.
    DiscEngineNode root = DiscEngine_ISO9660JolietFileTree_GetRoot(tree);
    DiscEngineNode node = nullptr;
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_Add(tree, message, sizeof message, &status,
                                                  QFile::encodeName(path("simulated/file.bin")).constData(),
                                                  nullptr, 2, &root, &node),
             0);
    QCOMPARE(DiscEngine_ISO9660JolietFileTree_BuildImage(tree, message, sizeof message, &status, 0, 0, 1,
                                                         "TEST", "", ""),
             0);
    DiscEngineHandle device = nullptr;
    // The recorder is opened by the scan's name, CdRom20, the CD-R whose drive simulates.
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_CreateEx(&device, message, sizeof message, &status, sense,
                                                   nullptr, nullptr, "CdRom20", 0),
             0);
    // CanTestWrite must hold for this disc and drive before the write, or the later blank checks
    // would prove nothing.
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_CanTestWrite(device), 1);
    QVERIFY2(DiscEngine_CdvdVadiduGrabber_TrackAtOnceFromTree(device, message, sizeof message, &status,
                                                              sense, tree, 0, 1, 0, 1, 5)
                 == 0,
             message);
    std::uint32_t unused = 0;
    std::uint64_t free = 0;
    // The free space must still be the whole blank disc, 359847 × 2048 = 736966656 bytes, since
    // the simulation recorded nothing.
    QCOMPARE(DiscEngine_CdvdVadiduGrabber_GetDiscFreeSpace(device, 3, &unused, &free), 0);
    QCOMPARE(free, quint64(359847) * 2048);
    DiscEngine_Destroy(&device);
    DiscEngine_Destroy(&tree);
    // Both handles are destroyed before the image is checked. QFileInfo reports size 0 for a
    // missing file as well as an empty one, so this accepts either.
    QCOMPARE(QFileInfo(path("cdr.img")).size(), 0);
}

void TestEmulatedRecorders::aRecorderAnotherProgramHoldsIsBusy()
{
    // The holder inherits this process's environment, LD_PRELOAD and MMC_DRIVES included, so it
    // opens the same emulated /dev/sr21 the engine would.
    QProcess holder;
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QStringLiteral("xorriso"), {"-outdev", "/dev/sr21", "-toc", "-sleep", "20"});
    // "Media current" appears only once xorriso has the drive open; -sleep 20 then keeps it open
    // while the engine tries.
    QVERIFY(QTest::qWaitFor([&] { return holder.readAll().contains("Media current"); }, 30000));
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    unsigned char sense[DISCENGINE_SENSE_SIZE] = {};
    DiscEngineHandle device = nullptr;
    // A non-zero result is the failure, and the check on message below then proves it was the busy
    // case and not another error.
    QVERIFY(DiscEngine_CdvdVadiduGrabber_CreateEx(&device, message, sizeof message, &status, sense,
                                                  nullptr, nullptr, "CdRom21", 0)
            != 0);
    QVERIFY2(QString::fromUtf8(message).contains(QLatin1String("The recorder is busy: another program")),
             message);
    // The holder is killed and reaped so it does not outlive the test and hold the drive for later
    // slots.
    holder.kill();
    holder.waitForFinished();
}

void TestEmulatedRecorders::unattendedBurnOnAnEmulatedRecorder_data()
{
    QTest::addColumn<QString>("recorder"); // position in the Target list, from 1
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("fileSystem");
    // /FS=0 gives ISO 9660 and /FS=1 UDF, matching the -tiso and -tudf that 7-Zip is told to read.
    QTest::newRow("CD-R, ISO9660") << QStringLiteral("1") << QStringLiteral("cdr.img") << QStringLiteral("0");
    QTest::newRow("DVD+RW, UDF") << QStringLiteral("2") << QStringLiteral("dvdrw.img") << QStringLiteral("1");
}

void TestEmulatedRecorders::unattendedBurnOnAnEmulatedRecorder()
{
    QFETCH(QString, recorder);
    QFETCH(QString, image);
    QFETCH(QString, fileSystem);
    QVERIFY(put(path("src/notes/today.txt"), "burned on an emulated recorder\n"));
    // One byte over a megabyte, plus four more, so the last sector is only partly filled and a
    // wrong file length shows.
    const QByteArray big = patterned(1024 * 1024 + 5, 31);
    QVERIFY(put(path("src/big.bin"), big));
    // A separate home keeps the program's settings apart from the user's. MMC_DRIVES is added
    // because this environment is handed to the child, which must find the same drives.
    QProcessEnvironment env = programrun::environment(path("home"), path("virtual.json"));
    env.insert(QStringLiteral("MMC_DRIVES"), path("drives.json"));
    // With /BURN and /QUIT the program burns without a dialog and ends, and its log is checked
    // below.
    const programrun::Outcome outcome = programrun::run(
        {"/ADD=" + path("src/notes"), "/ADD=" + path("src/big.bin"), "/VADIDU=" + recorder,
         "/FS=" + fileSystem, "/BURN", "/QUIT"},
        env);
    // If the program had not finished, its exit code would be meaningless, so finishing is checked
    // first.
    QVERIFY2(outcome.finished, qPrintable(outcome.log));
    QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.log + outcome.errors));
    QVERIFY2(outcome.log.contains(QLatin1String("Burning successfully completed")), qPrintable(outcome.log));
    // Read back from the drive's own image file, so the check goes around the emulator and through
    // an independent reader.
    const QString out = path("read-" + image);
    QProcess sevenZip;
    // 7-Zip must be told the file system, matching what /FS chose.
    sevenZip.start(QStringLiteral("7zz"), {"x", "-y", fileSystem == "1" ? "-tudf" : "-tiso", "-o" + out, path(image)});
    QVERIFY(sevenZip.waitForFinished(120000));
    QCOMPARE(sevenZip.exitCode(), 0);
    QCOMPARE(programrun::contents(out + "/notes/today.txt"), QByteArray("burned on an emulated recorder\n"));
    QCOMPARE(programrun::contents(out + "/big.bin"), big);
}

void TestEmulatedRecorders::aSignalCancelsABurnOnARealRecorder()
{
    // 2 MB at 100 kB/s: twenty seconds of writing, stopped by SIGTERM.
    QTemporaryDir work;
    // Its own work folder and /dev/sr30, so this slow burn touches neither the shared images nor
    // the drives described in initTestCase.
    QVERIFY(put(work.filePath("drives.json"),
                R"({"drives":[{"address":"/dev/sr30","image":"disc.img","medium":"DVD-R","write_rate":100}]})"));
    QVERIFY(put(work.filePath("slow/big.bin"), QByteArray(2 * 1024 * 1024, 'b')));
    // With the shared virtual.json, the emulated /dev/sr30 is the only recorder, so /VADIDU=1
    // picks it.
    QProcessEnvironment env = programrun::environment(work.filePath("home"), path("virtual.json"));
    env.insert(QStringLiteral("MMC_DRIVES"), work.filePath("drives.json"));
    // The old log is removed first, so an earlier run's "cancelled" line cannot satisfy the check.
    QFile::remove(programrun::logPath());
    QProcess process;
    process.setProcessEnvironment(env);
    // The binary is started directly, instead of through programrun::run, so the test can signal
    // it while it runs.
    process.start(programrun::binary(),
                  {"/ADD=" + work.filePath("slow"), "/VADIDU=1", "/FS=0", "/BURN", "/QUIT"});
    // A non-empty image shows that writing has begun; the signal must land during the write, not
    // before.
    QVERIFY(QTest::qWaitFor([&] { return QFileInfo(work.filePath("disc.img")).size() > 0; }, 60000));
    QTest::qWait(1000);
    // After one more second of writing the program must still be running, or the signal would test
    // nothing. SIGTERM then goes straight to its pid.
    QVERIFY(process.state() == QProcess::Running);
    ::kill(pid_t(process.processId()), SIGTERM);
    const programrun::Outcome outcome = programrun::finish(process, 30000);
    QVERIFY2(outcome.finished, "the program did not end after SIGTERM");
    // A cancelled burn ends with exit code 1 and its own log line, not with the default death by
    // signal.
    QVERIFY2(outcome.exitCode == 1, qPrintable(outcome.log + outcome.errors));
    QVERIFY2(outcome.log.contains(QStringLiteral("Operation cancelled by user")), qPrintable(outcome.log));
    // Fewer than 2 MB written proves the write stopped early and did not run on to the end.
    QVERIFY(QFileInfo(work.filePath("disc.img")).size() < 2 * 1024 * 1024);
}

void TestEmulatedRecorders::everyMediumUnattended_data()
{
    QTest::addColumn<QString>("drive");        // the emulated drive's fields
    QTest::addColumn<bool>("holdsOld");        // an earlier burn (xorriso) left the "old" tree on it
    QTest::addColumn<QStringList>("switches"); // besides the sources, /VADIDU=1, /BURN and /QUIT
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("logged");
    // What the disc holds after: "new" files only, the "old" bytes, "both"
    // in two sessions, or nothing to check.
    QTest::addColumn<QString>("readBack");

    // Only these two file systems are used: ISO rows read back with -tiso and UDF rows with -tudf.
    const QStringList iso{"/FS=0"}, udf{"/FS=1"};
    const QStringList done{"Burning successfully completed"};
    // Every writable kind that starts blank, burned once in ISO, must end holding only the new
    // files.
    for (const char *medium : {"CD-R", "CD-RW", "DVD-R", "DVD-RW", "DVD-RW-RO", "DVD+R", "DVD+RW",
                               "BD-R"})
        QTest::addRow("%s: burn on a blank disc", medium)
            << QStringLiteral(R"("medium":"%1")").arg(QLatin1String(medium)) << false << iso << 0
            << done << "new";
    // A BD-RE must be formatted to be written, so this row describes it as formatted already.
    QTest::newRow("BD-RE: burn on a formatted disc, UDF")
        << QStringLiteral(R"("medium":"BD-RE","formatted":true)") << false << udf << 0 << done
        << "new";
    // The unformatted BD-RE is burned after /ERASE, and both log lines are required, so the erase
    // must also leave it formattable for the burn.
    QTest::newRow("BD-RE: erase formats an unformatted disc")
        << QStringLiteral(R"("medium":"BD-RE")") << false << iso + QStringList{"/ERASE"} << 0
        << QStringList{"Erasing successfully completed", "Burning successfully completed"} << "new";
    // Rewritable discs already hold the old tree, which /ERASE must remove before the UDF burn.
    // The verify proves the new data reads back.
    for (const char *medium : {"CD-RW", "DVD-RW", "DVD-RW-RO", "DVD+RW", "BD-RE"})
        QTest::addRow("%s holding data: erase and burn", medium)
            << QStringLiteral(R"("medium":"%1","formatted":true)").arg(QLatin1String(medium)) << true
            << udf + QStringList{"/ERASE", "/VERIFY"} << 0
            << QStringList{"Erasing successfully completed", "Verifying successfully completed"}
            << "new";
    // Write-once discs take the new files as a second session. "both" requires the old files to
    // stay visible alongside the new ones.
    for (const char *medium : {"CD-R", "DVD-R", "DVD+R", "BD-R"})
        QTest::addRow("%s holding a session: a second one shows old and new files", medium)
            << QStringLiteral(R"("medium":"%1")").arg(QLatin1String(medium)) << true
            << iso + QStringList{"/VERIFY"} << 0
            << QStringList{"the files already on the disc stay visible",
                           "Verifying successfully completed"}
            << "both";
    // Without /ERASE these two overwritable discs must refuse the burn with exit code 1 and leave
    // the image byte for byte as it was.
    for (const char *medium : {"DVD+RW", "BD-RE"})
        QTest::addRow("%s holding data: a burn without erase keeps the data", medium)
            << QStringLiteral(R"("medium":"%1","formatted":true)").arg(QLatin1String(medium)) << true
            << iso << 1 << QStringList{"choose Erase Media to overwrite it"} << "old";
    QTest::newRow("DVD+R: burn, verify and eject")
        << QStringLiteral(R"("medium":"DVD+R")") << false << iso + QStringList{"/VERIFY", "/EJECT"}
        << 0 << QStringList{"Verifying successfully completed", "Disc ejected"} << "new";
    // The eject fault makes the tray stay shut; the burn still succeeds with exit code 0, and the
    // failed eject is only reported.
    QTest::newRow("DVD+R: a tray that stays shut is reported")
        << QStringLiteral(R"("medium":"DVD+R","faults":{"eject_fails":true})") << false
        << iso + QStringList{"/EJECT"} << 0
        << QStringList{"Cannot eject disc: The recorder did not open its tray"} << "new";
    // A failed write leaves nothing worth reading, so readBack is empty and no read-back is
    // attempted; the sense triple in brackets must appear in the log.
    QTest::newRow("DVD-R: write error")
        << QStringLiteral(R"("medium":"DVD-R","faults":{"write_error_at":300})") << false << iso << 1
        << QStringList{"Write error at sector", "Try another disc or a lower speed", "[3 0C 00]"}
        << "";
    QTest::newRow("BD-R: disc taken out while writing")
        << QStringLiteral(R"("medium":"BD-R","faults":{"remove_at":300})") << false << iso << 1
        << QStringList{"There is no disc in the recorder", "[2 3A 00]"} << "";
    QTest::newRow("CD-R: power calibration fails")
        << QStringLiteral(R"("medium":"CD-R","faults":{"power_calibration":true})") << false << iso
        << 1 << QStringList{"Power calibration failed: try a lower speed"} << "";
    // The burn itself succeeds, but the verify fails on the unreadable range. readBack "new" then
    // checks through 7-Zip that the image still holds the new files.
    QTest::newRow("DVD+RW: unreadable sectors fail the verify as read errors")
        << QStringLiteral(R"("medium":"DVD+RW","faults":{"unreadable":[300,310]})") << false
        << iso + QStringList{"/VERIFY"} << 1 << QStringList{"Read error at sector 300: the disc may be damaged"} << "new";
    // The drive reports itself becoming ready for a while, and the program must wait instead of
    // failing.
    QTest::newRow("CD-R: a drive becoming ready is waited for")
        << QStringLiteral(R"("medium":"CD-R","faults":{"becoming_ready":2})") << false << iso << 0
        << done << "new";
}

// Each row on a drive of its own, read back by 7-Zip from the drive's image.
void TestEmulatedRecorders::everyMediumUnattended()
{
    // Every row gets a fresh work folder and a fresh /dev/sr30, so no row sees another's image.
    QFETCH(QString, drive);
    QFETCH(bool, holdsOld);
    QFETCH(QStringList, switches);
    QFETCH(int, exitCode);
    QFETCH(QStringList, logged);
    QFETCH(QString, readBack);
    QTemporaryDir work;
    // Paths inside this row's folder, where path() would point into the shared m_work.
    const auto at = [&](const QString &relative) { return work.filePath(relative); };
    QVERIFY(put(at("drives.json"),
                QStringLiteral(R"({"drives":[{"address":"/dev/sr30","image":"disc.img",%1}]})")
                    .arg(drive)
                    .toUtf8()));
    // The old tree has old.txt, notes/today.txt and notes/kept.txt; the new one has
    // notes/today.txt and big.bin. A merged second session must then show kept.txt and old.txt,
    // the new today.txt, and not "stale".
    QVERIFY(put(at("old/old.txt"), "the old disc\n"));
    // A compilation file of the same path replaces the old one; folders merge.
    QVERIFY(put(at("old/notes/today.txt"), "stale\n"));
    QVERIFY(put(at("old/notes/kept.txt"), "kept from the old disc\n"));
    QVERIFY(put(at("new/notes/today.txt"), "the new disc\n"));
    // 700 KB and 3 bytes, so the file ends inside a sector.
    const QByteArray big = patterned(700 * 1024 + 3, 13);
    QVERIFY(put(at("new/big.bin"), big));
    QProcessEnvironment env = programrun::environment(at("home"), path("virtual.json"));
    env.insert(QStringLiteral("MMC_DRIVES"), at("drives.json"));
    // The earlier disc is written by xorriso through the same emulated drive, so what the program
    // then finds was made by another tool.
    if (holdsOld) {
        QProcess xorriso;
        xorriso.setProcessEnvironment(env);
        xorriso.start(QStringLiteral("xorriso"),
                      {"-outdev", "/dev/sr30", "-map", at("old"), "/", "-commit"});
        QVERIFY(xorriso.waitForFinished(120000));
        QCOMPARE(xorriso.exitCode(), 0);
    }
    // Snapshot taken after any old burn and before the program runs; the "old" rows must leave it
    // unchanged.
    const QByteArray before = programrun::contents(at("disc.img"));
    // The row's switches go between the sources with /VADIDU=1 and the closing /BURN /QUIT.
    const programrun::Outcome outcome = programrun::run(
        QStringList{"/ADD=" + at("new/notes"), "/ADD=" + at("new/big.bin"), "/VADIDU=1"} + switches +
            QStringList{"/BURN", "/QUIT"},
        env);
    QVERIFY2(outcome.finished, qPrintable(outcome.log));
    // The whole log and standard error are shown on a mismatch, since the code alone does not tell
    // why.
    QVERIFY2(outcome.exitCode == exitCode, qPrintable(outcome.log + outcome.errors));
    // Every listed line must appear in the log; the order is not checked.
    for (const QString &line : logged)
        QVERIFY2(outcome.log.contains(line), qPrintable(line + QStringLiteral(" not in:\n") + outcome.log));
    // Rows with nothing to read back end after the exit code and log checks.
    if (readBack.isEmpty())
        return;
    if (readBack == QLatin1String("old")) {
        QCOMPARE(programrun::contents(at("disc.img")), before);
        return;
    }
    if (readBack == QLatin1String("both")) {
        // Through the drive, which reads the last session, and from the image
        // file at that session's start: each shows the old file and the new.
        QProcess xorriso;
        xorriso.setProcessEnvironment(env);
        xorriso.setProcessChannelMode(QProcess::MergedChannels);
        // The table of contents names each session's start; session 2's start is needed to read
        // the image file at that session.
        xorriso.start(QStringLiteral("xorriso"), {"-indev", "/dev/sr30", "-toc"});
        QVERIFY(xorriso.waitForFinished(120000));
        const QString toc = QString::fromLocal8Bit(xorriso.readAll());
        // Captures the start sector after "ISO session  :   2 ,"; the spacing must match xorriso's
        // output exactly.
        const QRegularExpression second(QStringLiteral("ISO session  :   2 ,\\s*(\\d+)"));
        const QRegularExpressionMatch session = second.match(toc);
        QVERIFY2(session.hasMatch(), qPrintable(toc));
        // The first reader goes through the emulated drive. The second reads the image as a plain
        // file, loading the tree from session 2's start sector.
        const QList<QStringList> readers{
            {"-osirrox", "on", "-indev", "/dev/sr30", "-extract", "/", at("drive")},
            {"-osirrox", "on", "-indev", "stdio:" + at("disc.img"), "-load", "sbsector",
             session.captured(1), "-extract", "/", at("file")}};
        // The same QProcess is started again for each reader, which works because the previous run
        // has finished.
        for (const QStringList &reader : readers) {
            xorriso.start(QStringLiteral("xorriso"), reader);
            QVERIFY(xorriso.waitForFinished(120000));
            QVERIFY2(xorriso.exitCode() == 0, xorriso.readAll().constData());
            // The extraction folder is the last argument of each reader.
            const QString out = reader.last();
            QCOMPARE(programrun::contents(out + "/old.txt"), QByteArray("the old disc\n"));
            QCOMPARE(programrun::contents(out + "/notes/kept.txt"), QByteArray("kept from the old disc\n"));
            QCOMPARE(programrun::contents(out + "/notes/today.txt"), QByteArray("the new disc\n"));
            QCOMPARE(programrun::contents(out + "/big.bin"), big);
        }
        return;
    }
    QProcess sevenZip;
    // 7-Zip reads the image from its start, which after an erase holds the new burn.
    sevenZip.start(QStringLiteral("7zz"), {"x", "-y", switches.contains("/FS=1") ? "-tudf" : "-tiso",
                                           "-o" + at("out"), at("disc.img")});
    QVERIFY(sevenZip.waitForFinished(120000));
    QCOMPARE(sevenZip.exitCode(), 0);
    QCOMPARE(programrun::contents(at("out/notes/today.txt")), QByteArray("the new disc\n"));
    QCOMPARE(programrun::contents(at("out/big.bin")), big);
    // After an erase or a burn on a blank disc, nothing of the old tree may remain.
    QVERIFY2(!QFileInfo::exists(at("out/old.txt")) && !QFileInfo::exists(at("out/notes/kept.txt")),
             "the old content still shows");
}

// Creates the application that Qt Test needs and runs every slot in order.
QTEST_MAIN(TestEmulatedRecorders)
#include "test_emulated_recorders.moc"
