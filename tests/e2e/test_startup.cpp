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

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
