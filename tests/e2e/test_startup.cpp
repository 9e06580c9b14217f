// Runs the real program.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void addWithFileIsRefusedWithoutWindow_data();
    void addWithFileIsRefusedWithoutWindow();
    void startsAndKeepsRunningWithAMalformedRecorderFile();
    void unattendedRuns_data();
    void unattendedRuns();

private:
    QProcessEnvironment environment() const;
    QString m_binary;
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("PELLANDRA_SHUTDOWN_COMMAND"),
               QStringLiteral("touch '%1'").arg(m_home.filePath(QStringLiteral("shut-down"))));
    return env;
}

void TestStartup::addWithFileIsRefusedWithoutWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("add then file") << QStringList{"/ADD=a", "/FILE=b.cdb"};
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
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(errors.contains(QStringLiteral(
                 "Tessaro Data CD/DVD/Blu-ray Vadidu: Keys /ADD and /FILE cannot be combined.\n")),
             qPrintable(errors));
    QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("shut-down"))));
}

void TestStartup::startsAndKeepsRunningWithAMalformedRecorderFile()
{
    const QString drives = m_home.filePath(QStringLiteral("drives.json"));
    QFile file(drives);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();

    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), drives);
    process.setProcessEnvironment(env);
    process.start(m_binary, {});
    QVERIFY(process.waitForStarted());
    QVERIFY2(!process.waitForFinished(3000),
             qPrintable(QString::fromLocal8Bit(process.readAllStandardError())));
    process.terminate();
    QVERIFY(process.waitForFinished(30000));
}

void TestStartup::unattendedRuns_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("unknown argument with quit ends after the first scan")
        << QStringList{"/FOO=1", "/finalize", "/QUIT"} << 0
        << QStringList{"Unknown argument: /FOO", "Unknown argument: /FINALIZE"};
    QTest::newRow("a requested burn that cannot happen fails the run")
        << QStringList{"/BURN", "/QUIT"} << 1
        << QStringList{"Scanning complete. (SPTI Transport)",
                       "Burning is not available in this build yet"};
    QTest::newRow("a collection is loaded before the burn")
        << QStringList{"/FILE=@collection", "/BURN", "/QUIT"} << 1
        << QStringList{"File not found /nowhere/gone.txt",
                       "Burning is not available in this build yet"};
}

void TestStartup::unattendedRuns()
{
    QFETCH(QStringList, arguments);
    const QString collection = m_home.filePath(QStringLiteral("list.cdb"));
    QFile list(collection);
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("[D]Docs\n[F]/nowhere/gone.txt\n[ED]\n");
    list.close();
    arguments.replaceInStrings(QStringLiteral("@collection"), collection);

    const QString drives = m_home.filePath(QStringLiteral("one-drive.json"));
    QFile file(drives);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"drives":[{"product":"Image","discType":18,"capacityBytes":25025314816,)"
               R"("maxWriteSpeed":8991,"image":"bd.img"}]})");
    file.close();

    const QString log = QFileInfo(m_binary).absolutePath() + QStringLiteral("/pellandra.log");
    QFile::remove(log);
    QProcess process;
    QProcessEnvironment env = environment();
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), drives);
    process.setProcessEnvironment(env);
    process.start(m_binary, arguments);
    QVERIFY(process.waitForFinished(60000));
    QTEST(process.exitCode(), "exitCode");

    QFile written(log);
    QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(log));
    const QString text = QString::fromLocal8Bit(written.readAll());
    QFETCH(QStringList, logged);
    for (const QString &line : logged)
        QVERIFY2(text.contains(line + QStringLiteral("\r\n")), qPrintable(text));
    QVERIFY(!QFileInfo::exists(m_home.filePath(QStringLiteral("shut-down"))));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
