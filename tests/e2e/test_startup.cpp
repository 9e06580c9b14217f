// Runs the real program.

#include "support/PageCache.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Runs the program as a child process under a private environment and judges it by its exit code,
// its standard error, the log it leaves beside the binary, a power-off marker file and the disc
// images its virtual recorders write.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    // Fails the whole suite at once when PELLANDRA_BINARY does not name an executable, because
    // every test starts that binary.
    void initTestCase();
    void addWithFileIsRefusedWithoutWindow_data();
    void addWithFileIsRefusedWithoutWindow();
    void startsAndKeepsRunningWithAMalformedRecorderFile();
    void unattendedRuns_data();
    void unattendedRuns();
    void recorderChoiceAndNeverTestMode_data();
    void recorderChoiceAndNeverTestMode();
    void germanLocaleShowsGermanBoxes();
    void imageSkipsTheCacheUnlessVerified_data();
    void imageSkipsTheCacheUnlessVerified();

private:
    // Builds the environment each run starts from; tests add their own variables on top and may
    // override the config folder.
    QProcessEnvironment environment() const;
    // Path of the program under test; its folder also holds the pellandra.log file that the tests
    // read.
    QString m_binary;
    // Shared by every test for the whole case, so the shut-down marker created here outlives a
    // single run and must be removed after it is checked.
    QTemporaryDir m_home;
};

void TestStartup::initTestCase()
{
    m_binary = qEnvironmentVariable("PELLANDRA_BINARY");
    QVERIFY2(QFileInfo(m_binary).isExecutable(), qPrintable(m_binary));
    QVERIFY(m_home.isValid());
}

QProcessEnvironment TestStartup::environment() const
{
    // Starts from the system environment so that PATH and similar variables still reach the child.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program create its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Settings and data go to the temporary home, so no run reads or changes the user's own files.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    // The power-off leaves its mark only when the settings and the log are
    // already on disc: nothing may be written after the power goes.
    env.insert(QStringLiteral("PELLANDRA_SHUTDOWN_COMMAND"),
               QStringLiteral("test -f \"$XDG_CONFIG_HOME/Vornel Technologies Inc/Ostrel.conf\" "
                              "&& cp '%1' '%2'")
                   .arg(QFileInfo(m_binary).absolutePath() + QStringLiteral("/pellandra.log"),
                        m_home.filePath(QStringLiteral("shut-down"))));
    return env;
}

void TestStartup::addWithFileIsRefusedWithoutWindow_data()
{
    // Each row is one command line that combines /ADD or /ADDFOLDER with /FILE.
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("add then file") << QStringList{"/ADD=a", "/FILE=b.cdb"};
    // The reversed order, plus /BURN and /SHUTDOWN, shows that the refusal does not depend on
    // order and that neither a burn nor a power-off follows it.
    QTest::newRow("file then add folder, with burn") << QStringList{"/FILE=b.cdb", "/addfolder=a",
                                                                    "/BURN", "/SHUTDOWN"};
}

void TestStartup::addWithFileIsRefusedWithoutWindow()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    process.setProcessEnvironment(env);
    process.start(m_binary, arguments);
    // waitForFinished returns false after 60 s, so a program that hangs fails here instead of
    // blocking the suite.
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Exit code 2 marks a refused command line, unlike the 1 that other tests expect from a failed
    // burn.
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    // The full message is matched, including its trailing newline, and standard error is printed
    // when it is absent.
    QVERIFY2(errors.contains(QStringLiteral(
                 "Tessaro Data CD/DVD/Blu-ray Vadidu: Keys /ADD and /FILE cannot be combined.\n")),
             qPrintable(errors));
    // No marker means the power-off command never ran, even though the second row asks for
    // /SHUTDOWN.
    QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("shut-down"))));
}

void TestStartup::startsAndKeepsRunningWithAMalformedRecorderFile()
{
    const QString drives = m_home.filePath(QStringLiteral("drives.json"));
    QFile file(drives);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Deliberately broken JSON given as the virtual recorder list.
    file.write("{ not json");
    file.close();

    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), drives);
    process.setProcessEnvironment(env);
    process.start(m_binary, {});
    QVERIFY(process.waitForStarted());
    // Passes only while the program is still running after 3 s; an early exit or crash shows its
    // standard error.
    QVERIFY2(!process.waitForFinished(3000),
             qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    // The program is stopped from outside, then given up to 30 s to end.
    process.terminate();
    QVERIFY(process.waitForFinished(30000));
}

void TestStartup::unattendedRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("drives");
    QTest::addColumn<int>("exitCode");
    // Each entry must appear in the log as a whole line ending in "\r\n".
    QTest::addColumn<QStringList>("logged");
    // Whether the power-off marker is expected after the run.
    QTest::addColumn<bool>("shutDown");

    // One recorder whose image is bd.img; the relative name ends up beside drives.json, which is
    // where the read-back below looks for it.
    const QString bd = QStringLiteral(R"({"drives":[{"product":"Image","discType":18,)"
                                      R"("capacityBytes":25025314816,"maxWriteSpeed":8991,)"
                                      R"("writeSpeeds":[4495,8991],"image":"bd.img"}]})");
    // Only 4096 bytes of capacity, too little for the 70000-byte file in the tree, so a burn to it
    // runs out of space.
    const QString tiny = QStringLiteral(R"({"drives":[{"product":"Tiny","discType":18,)"
                                        R"("capacityBytes":4096,"image":"tiny.img"}]})");
    const QString none = QStringLiteral(R"({"drives":[]})");

    // Unknown keys are logged in upper case (/finalize becomes /FINALIZE), and /QUIT still ends
    // the run with code 0.
    QTest::newRow("unknown argument with quit ends after the first scan")
        << QStringList{"/FOO=1", "/finalize", "/QUIT"} << bd << 0
        << QStringList{"Unknown argument: /FOO", "Unknown argument: /FINALIZE"} << false;
    QTest::newRow("nothing to burn") << QStringList{"/BURN", "/QUIT"} << bd << 1
                                     << QStringList{"Nothing to burn"} << false;
    QTest::newRow("a folder is burned and verified")
        << QStringList{"/ADDFOLDER=@tree", "/FS=0", "/TITLE=Holiday", "/VERIFY", "/BURN", "/QUIT"}
        << bd << 0
        << QStringList{"Writing data", "Verifying successfully completed",
                       "Burning successfully completed"} << false;
    // Exit code 3 reports a burn that succeeded while leaving out one missing file.
    QTest::newRow("a collection with a missing file burns the rest and says so")
        << QStringList{"/FILE=@collection", "/FS=0", "/BURN", "/QUIT"} << bd << 3
        << QStringList{"File not found /nowhere/gone.txt", "Burning successfully completed",
                       "1 file was left out; see above"} << false;
    QTest::newRow("a folder is burned as UDF and verified")
        << QStringList{"/ADDFOLDER=@tree", "/FS=1", "/TITLE=Holiday", "/VERIFY", "/BURN", "/QUIT"}
        << bd << 0
        << QStringList{"Assembling UDF File Tree", "Verifying successfully completed",
                       "Burning successfully completed"} << false;
    // The only row with no /QUIT and the only one where the marker must appear.
    QTest::newRow("a successful burn with /SHUTDOWN powers off")
        << QStringList{"/ADDFOLDER=@tree", "/FS=0", "/BURN", "/SHUTDOWN"} << bd << 0
        << QStringList{"Burning successfully completed"} << true;
    // The burn fails for lack of space, so /SHUTDOWN must not power off.
    QTest::newRow("a failed burn with /SHUTDOWN does not")
        << QStringList{"/ADDFOLDER=@tree", "/FS=0", "/BURN", "/SHUTDOWN", "/QUIT"} << tiny << 1
        << QStringList{"There is not enough free space on the media"} << false;
    QTest::newRow("no recorder") << QStringList{"/ADDFOLDER=@tree", "/BURN", "/QUIT"} << none << 1
                                 << QStringList{"No devices being found. (ASPI Transport)"} << false;
    QTest::newRow("too little space without erase")
        << QStringList{"/ADDFOLDER=@tree", "/BURN", "/QUIT"} << tiny << 1
        << QStringList{"There is not enough free space on the media"} << false;
}

void TestStartup::unattendedRuns()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, drives);
    QTemporaryDir work;
    const QString tree = work.filePath(QStringLiteral("tree"));
    // mkpath also creates tree itself, so the loop below can write into sub/.
    QDir().mkpath(tree + QStringLiteral("/sub"));
    // A single map serves both for writing the sources and for comparing the read-back; it
    // includes a binary file larger than one 64 KiB block and a non-ASCII name.
    const QMap<QString, QByteArray> files{{"a.txt", "alpha\n"},
                                          {"sub/b.bin", QByteArray(70000, 'b')},
                                          {QString::fromUtf8("sub/größe.txt"), "umlaut\n"}};
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(tree + QLatin1Char('/') + it.key());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    const QString collection = work.filePath(QStringLiteral("list.cdb"));
    QFile list(collection);
    QVERIFY(list.open(QIODevice::WriteOnly));
    // The collection lists a missing path and the tree's a.txt inside Docs; the check below
    // expects Docs/a.txt on the disc.
    list.write(QStringLiteral("[D]Docs\n[F]/nowhere/gone.txt\n[F]%1/a.txt\n[ED]\n").arg(tree).toUtf8());
    list.close();
    // Placeholders are replaced only in rows that use them.
    arguments.replaceInStrings(QStringLiteral("@collection"), collection);
    arguments.replaceInStrings(QStringLiteral("@tree"), tree);

    const QString config = work.filePath(QStringLiteral("drives.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(drives.toUtf8());
    file.close();

    // The old log is removed first, so a line from an earlier run cannot satisfy this row.
    const QString log = QFileInfo(m_binary).absolutePath() + QStringLiteral("/pellandra.log");
    QFile::remove(log);
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), config);
    // A fresh config folder for each row keeps settings from carrying over between rows.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    // Non-ASCII names must reach the disc intact whatever the locale says.
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    // LC_ALL overrides LANG, so both are set to keep the C locale in force.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(env);
    process.start(m_binary, arguments);
    QVERIFY(process.waitForFinished(120000));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QFile written(log);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(log));
    const QString text = QString::fromLocal8Bit(written.readAll());
    QFETCH(int, exitCode);
    // On a mismatch the log and standard error are printed together.
    QVERIFY2(process.exitCode() == exitCode, qPrintable(text + errors));
    QFETCH(QStringList, logged);
    for (const QString &line : logged)
        QVERIFY2(text.contains(line + QStringLiteral("\r\n")), qPrintable(text));
    const QString marker = m_home.filePath(QStringLiteral("shut-down"));
    // QTEST compares the marker's presence with the row's shutDown column.
    QTEST(QFileInfo::exists(marker), "shutDown");
    // Removed because m_home is shared, so later rows start without a marker.
    QFile::remove(marker);

    // Only a completed burn leaves an image worth reading back.
    if (!text.contains(QStringLiteral("Burning successfully completed")))
        return;
    // The image reads back (xorriso for ISO9660, 7-Zip for UDF) with every
    // file equal to its source.
    const QString out = work.filePath(QStringLiteral("out"));
    QProcess reader;
    // UDF rows (/FS=1) are unpacked with 7zz and the rest with xorriso; both tools must be on
    // PATH.
    if (arguments.contains(QStringLiteral("/FS=1")))
        reader.start(QStringLiteral("7zz"), {"x", "-tudf", "-o" + out, work.filePath("bd.img")});
    else
        reader.start(QStringLiteral("xorriso"), {"-osirrox", "on", "-indev", work.filePath("bd.img"),
                                                 "-extract", "/", out});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    // The first argument tells the folder rows apart from the collection row.
    if (arguments.first().startsWith(QLatin1String("/ADDFOLDER"))) {
        for (auto it = files.begin(); it != files.end(); ++it) {
            QFile back(out + QLatin1Char('/') + it.key());
            QVERIFY2(back.open(QIODevice::ReadOnly), qPrintable(back.fileName()));
            QCOMPARE(back.readAll(), it.value());
        }
        // The primary volume descriptor's volume id must be the upper-cased title, for example
        // "Holiday" becoming "HOLIDAY". This is checked for both file systems.
        const QString pvd = QString::fromUtf8(
            [&] { QProcess p; p.start("xorriso", {"-indev", work.filePath("bd.img"), "-pvd_info"});
                  p.waitForFinished(); return p.readAll(); }());
        if (arguments.contains(QStringLiteral("/TITLE=Holiday")))
            QVERIFY2(pvd.contains(QStringLiteral("Volume Id    : HOLIDAY")), qPrintable(pvd));
    } else {
        // In the collection row only a.txt arrives, under Docs; the missing file was skipped.
        QFile back(out + QStringLiteral("/Docs/a.txt"));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), QByteArray("alpha\n"));
    }
}

void TestStartup::recorderChoiceAndNeverTestMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Written under [General] in the settings file before the run.
    QTest::addColumn<QByteArray>("stored"); // settings lines kept from an earlier run
    // Empty in rows where the burn is refused.
    QTest::addColumn<QString>("written");   // the one image the burn writes
    QTest::addColumn<QString>("logged");
    QTest::newRow("/VADIDU=2 burns on the second recorder")
        << QStringList{"/VADIDU=2"} << QByteArray() << "b.img" << "Writing data";
    QTest::newRow("/VADIDU=5 of three refuses the burn")
        << QStringList{"/VADIDU=5"} << QByteArray("numDev=dword:2\n") << ""
        << "There is no recorder number \"5\" (/VADIDU=); the recorders here are: 1: ";
    QTest::newRow("/VADIDU=2x names no recorder either")
        << QStringList{"/VADIDU=2x"} << QByteArray() << "" << "There is no recorder number \"2x\"";
    QTest::newRow("/VADIDU=0 names no recorder either")
        << QStringList{"/VADIDU=0"} << QByteArray() << "" << "There is no recorder number \"0\"";
    // The stored burnTest value must not put an unattended burn into test mode; the first recorder
    // (a.img) writes.
    QTest::newRow("a stored test mode is not used unattended")
        << QStringList{} << QByteArray("burnTest=dword:2\nnumDev=dword:0\n") << "a.img"
        << "Writing data";
}

void TestStartup::recorderChoiceAndNeverTestMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, stored);
    QTemporaryDir work;
    QFile source(work.filePath(QStringLiteral("tree/a.txt")));
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("tree"))) && source.open(QIODevice::WriteOnly));
    source.write("alpha\n");
    source.close();
    QFile drives(work.filePath(QStringLiteral("drives.json")));
    QVERIFY(drives.open(QIODevice::WriteOnly));
    // Three recorders, each with its own image, so the file that appears shows which one burned.
    drives.write(R"({"drives":[)"
                 R"({"product":"A","discType":2,"capacityBytes":737280000,"image":"a.img"},)"
                 R"({"product":"B","discType":2,"capacityBytes":737280000,"image":"b.img"},)"
                 R"({"product":"C","discType":2,"capacityBytes":737280000,"image":"c.img"}]})");
    drives.close();
    const QString config = work.filePath(QStringLiteral("config"));
    // The same path that the power-off command in environment() checks for.
    QDir().mkpath(config + QStringLiteral("/Vornel Technologies Inc"));
    QFile settingsFile(config + QStringLiteral("/Vornel Technologies Inc/Ostrel.conf"));
    QVERIFY(settingsFile.open(QIODevice::WriteOnly));
    settingsFile.write("[General]\n" + stored);
    settingsFile.close();

    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), drives.fileName());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    process.setProcessEnvironment(env);
    // The row's arguments come first, followed by a fixed folder burn.
    process.start(m_binary, arguments + QStringList{"/ADDFOLDER=" + work.filePath("tree"), "/FS=0",
                                                    "/BURN", "/QUIT"});
    QVERIFY(process.waitForFinished(120000));
    QFile logFile(QFileInfo(m_binary).absolutePath() + QStringLiteral("/pellandra.log"));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString log = QString::fromLocal8Bit(logFile.readAll());
    QFETCH(QString, written);
    // Refusals end with code 1, and burns end with code 0.
    QVERIFY2(process.exitCode() == (written.isEmpty() ? 1 : 0), qPrintable(log));
    QFETCH(QString, logged);
    // A successful burn's line must end the line in the log, while a refusal's message is only
    // searched for as a fragment.
    QVERIFY2(log.contains(written.isEmpty() ? logged : logged + QStringLiteral("\r\n")),
             qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("Test Mode")), qPrintable(log));
    // Exactly the expected image exists: for /VADIDU=2 only b.img, and for a refusal none at all.
    for (const char *image : {"a.img", "b.img", "c.img"})
        QCOMPARE(QFileInfo::exists(work.filePath(QLatin1String(image))), written == QLatin1String(image));
}

void TestStartup::germanLocaleShowsGermanBoxes()
{
    // LANG=de_DE.UTF-8: the refusal box of an empty burn speaks German (its
    // unattended form goes to standard error); the log line stays English.
    QTemporaryDir work;
    QFile drives(work.filePath(QStringLiteral("drives.json")));
    QVERIFY(drives.open(QIODevice::WriteOnly));
    drives.write(R"({"drives":[{"product":"A","discType":18,"capacityBytes":25025314816,"image":"a.img"}]})");
    drives.close();
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), drives.fileName());
    env.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));
    // Removing LC_ALL and LANGUAGE leaves LANG to choose the language.
    env.remove(QStringLiteral("LC_ALL"));
    env.remove(QStringLiteral("LANGUAGE"));
    process.setProcessEnvironment(env);
    // Without /QUIT the program stays running after the refusal, so the test stops it itself.
    process.start(m_binary, {QStringLiteral("/BURN")});
    QByteArray errors;
    // Collects standard error 100 ms at a time for up to 60 s, because the German text may arrive
    // in pieces.
    QVERIFY(QTest::qWaitFor([&] {
        process.waitForReadyRead(100);
        errors += process.readAllStandardError();
        return errors.contains("Warnung: Nichts zu brennen.");
    }, 60000));
    process.terminate();
    QVERIFY(process.waitForFinished(30000));
    QFile logFile(QFileInfo(m_binary).absolutePath() + QStringLiteral("/pellandra.log"));
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    // The log keeps its English lines under a German locale.
    QVERIFY(logFile.readAll().contains("Scanning devices"));
}

void TestStartup::imageSkipsTheCacheUnlessVerified_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Whether every page of the image is expected to stay in the page cache after the run.
    QTest::addColumn<bool>("cached");
    QTest::newRow("ISO9660") << QStringList{"/FS=0"} << false;
    QTest::newRow("UDF") << QStringList{"/FS=1"} << false;
    QTest::newRow("verified: read back from the cache") << QStringList{"/FS=0", "/VERIFY"} << true;
}

void TestStartup::imageSkipsTheCacheUnlessVerified()
{
    QTemporaryDir work;
    // Skips when pagecache::takesDirectWrites reports that this folder cannot take writes that
    // bypass the cache.
    if (!pagecache::takesDirectWrites(work.path()))
        QSKIP("The temporary folder's file system takes no direct writes");
    const QString tree = work.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree);
    QFile big(tree + QStringLiteral("/big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // 6 MiB filled with i * 13 % 241, so the bytes vary (byte 20 is 260 % 241 = 19) and a wrong
    // offset in the read-back would show.
    QByteArray data(6 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 13 % 241);
    QCOMPARE(big.write(data), qint64(data.size()));
    big.close();
    const QString config = work.filePath(QStringLiteral("drives.json"));
    QFile drives(config);
    QVERIFY(drives.open(QIODevice::WriteOnly));
    // imageFolder takes the place of image, so the image's name is not fixed and the test finds it
    // by listing the folder.
    drives.write(R"({"drives":[{"product":"Image","discType":19,"capacityBytes":1099511627776,)"
                 R"("trackFlag":1,"imageFolder":"images"}]})");
    drives.close();

    QFETCH(QStringList, arguments);
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), config);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.filePath(QStringLiteral("config")));
    process.setProcessEnvironment(env);
    process.start(m_binary, QStringList{"/ADDFOLDER=" + tree} + arguments + QStringList{"/BURN", "/QUIT"});
    QVERIFY(process.waitForFinished(120000));
    QCOMPARE(process.exitCode(), 0);

    const QFileInfoList images = QDir(work.filePath(QStringLiteral("images"))).entryInfoList(QDir::Files);
    // Exactly one image means one burn with one output file.
    QCOMPARE(images.size(), 1);
    const QList<bool> pages = pagecache::cachedPages(images.first().filePath());
    // The page list must cover the whole file, counting 4096 bytes per page.
    QVERIFY(pages.size() * 4096 >= data.size());
    // Fraction of the image's pages in the cache; for a 6 MiB image, under 0.3 means fewer than
    // about 470 of its 1536 or more pages.
    const double share = double(pages.count(true)) / double(pages.size());
    QFETCH(bool, cached);
    // Written past the cache, only the image's unaligned end and what the
    // job reads back of its start are there; verified, all of it.
    if (cached)
        QVERIFY2(share == 1.0, qPrintable(QString::number(share)));
    else
        QVERIFY2(share < 0.3, qPrintable(QString::number(share)));

    // Either way the image holds the file.
    const QString out = work.filePath(QStringLiteral("out"));
    QProcess reader;
    // Without -t, 7zz detects the format itself, so one call opens both ISO9660 and UDF images.
    reader.start(QStringLiteral("7zz"), {"x", "-o" + out, images.first().filePath()});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    QFile back(out + QStringLiteral("/big.bin"));
    QVERIFY(back.open(QIODevice::ReadOnly));
    QVERIFY(back.readAll() == data);
}

// The test process itself needs no GUI; only the child uses the offscreen platform.
QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
