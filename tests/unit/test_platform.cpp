/*
 * Checks the platform layer against a private configuration home: typed values kept as prefixed
 * text in per-key files, the preinstallation marker read from them, how a shutdown route is chosen
 * and run, how device change events are filtered and merged, and the order in which the manual is
 * searched for. initTestCase points XDG_CONFIG_HOME at a temporary folder once. init empties that
 * folder before every test, so each test starts with no stored keys. The shutdown override is
 * passed through an environment variable and removed as soon as it has run.
 */
#include "app/Manual.h"
#include "platform/DeviceMonitor.h"
#include "platform/PowerOff.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void storedForm_data();
    void storedForm();
    void valuesKeepTheirTypeAcrossProcesses();
    void missingKeyIsNotOpened();
    void preinstallationMarker_data();
    void preinstallationMarker();
    void shutdownPlan_data();
    void shutdownPlan();
    void shutdownOverrideRuns();
    void opticalChanges_data();
    void opticalChanges();
    void aBurstOfChangesIsToldOnce();
    void manualIsFound();

private:
    // Temporary folder that stands in for the user's configuration home for the whole run. It is
    // kept across tests and only emptied in init, because the variable pointing at it is set just
    // once.
    std::unique_ptr<QTemporaryDir> m_config;
};

void TestPlatform::initTestCase()
{
    // QSettings reads the configuration folder once per process.
    m_config = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", m_config->path().toLocal8Bit());
}

void TestPlatform::init()
{
    QDir config(m_config->path());
    // Emptying the folder before each test means every key starts out missing. The folder itself
    // is made again so key files can be written into it.
    config.removeRecursively();
    QVERIFY(config.mkpath(QStringLiteral(".")));
}

void TestPlatform::storedForm_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("dword");
    QTest::addColumn<QString>("text");

    QTest::newRow("dword") << "dword:42" << int(RegType::Dword) << 42u << "";
    QTest::newRow("dword max") << "dword:4294967295" << int(RegType::Dword) << 4294967295u << "";
    // One past the 32-bit maximum, so it must be refused rather than wrap to 0. A refused value
    // reads as type None with zero and empty fields.
    QTest::newRow("dword too large") << "dword:4294967296" << int(RegType::None) << 0u << "";
    QTest::newRow("dword not a number") << "dword:x" << int(RegType::None) << 0u << "";
    // Only the first colon ends the prefix. Everything after it, colons included, is the text.
    QTest::newRow("text") << "sz:hello: world" << int(RegType::Sz) << 0u << "hello: world";
    QTest::newRow("empty text") << "sz:" << int(RegType::Sz) << 0u << "";
    QTest::newRow("expandable text") << "expand_sz:$HOME/x" << int(RegType::ExpandSz) << 0u
                                     << "$HOME/x";
    // A value with no type prefix, as a hand edit of the file would leave, is not taken for a
    // number.
    QTest::newRow("hand-edited plain value has no type") << "5" << int(RegType::None) << 0u << "";
}

void TestPlatform::storedForm()
{
    QFETCH(QString, stored);
    QFETCH(int, type);
    const RegValue value = decodeRegValue(stored);
    QCOMPARE(int(value.type), type);
    QTEST(value.dword, "dword");
    QTEST(value.text, "text");
    // Encoding a decoded typed value must give back the exact stored string. None values have no
    // stored form to compare with.
    if (value.type != RegType::None)
        QCOMPARE(encodeRegValue(value), stored);
}

void TestPlatform::valuesKeepTheirTypeAcrossProcesses()
{
    const QString key = QStringLiteral("Software\\Vornel Technologies Inc\\Ostrel");
    RegistryKey writer = RegistryKey::create(key);
    QVERIFY(writer.setDword(QStringLiteral("numDev"), 3));
    QVERIFY(writer.setString(QStringLiteral("label"), QStringLiteral("42")));

    // Shows that the key's file was placed under the temporary configuration home, so the reader
    // below finds what the writer left there.
    QVERIFY(RegistryKey::filePathFor(key).startsWith(m_config->path()));
    // A second key object, opened only for reading, sees the values through the file, as another
    // process would.
    const auto reader = RegistryKey::openForQuery(key);
    QVERIFY(reader.has_value());
    const auto number = reader->query(QStringLiteral("numDev"));
    QCOMPARE(int(number->type), int(RegType::Dword));
    QCOMPARE(number->dword, 3u);
    const auto text = reader->query(QStringLiteral("label"));
    // The text "42" stays text and is not read back as a number.
    QCOMPARE(int(text->type), int(RegType::Sz));
    QCOMPARE(text->text, QStringLiteral("42"));
    QVERIFY(!reader->query(QStringLiteral("absent")).has_value());
}

void TestPlatform::missingKeyIsNotOpened()
{
    // Opening for query does not create the key, and with no key at all the marker counts as
    // unset.
    QVERIFY(!RegistryKey::openForQuery(QStringLiteral("Software\\Nobody\\Nothing")).has_value());
    QVERIFY(!preinstallationEnvironmentMarked());
}

void TestPlatform::preinstallationMarker_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("marked");
    QTest::newRow("dword 1") << "dword:1" << true;
    QTest::newRow("dword 0") << "dword:0" << false;
    // Only a dword equal to 1 marks the environment. The same 1 as text or with no type does not.
    QTest::newRow("text 1 is the wrong type") << "sz:1" << false;
    QTest::newRow("plain 1 has no type") << "1" << false;
}

void TestPlatform::preinstallationMarker()
{
    QFETCH(QString, stored);
    // The marker lives in the organisation's own file, written here as a
    // setup tool would write it.
    QFile file(RegistryKey::filePathFor(QString::fromLatin1(kWinPEKeyPath)));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // QSettings INI form: keys that have no group sit under [General].
    file.write("[General]\nWinPE=" + stored.toUtf8() + "\n");
    file.close();
    QTEST(preinstallationEnvironmentMarked(), "marked");
}

void TestPlatform::shutdownPlan_data()
{
    QTest::addColumn<bool>("winPE");
    QTest::addColumn<QString>("override");
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("routeName");

    const int command = int(ShutdownPlan::Route::Command);
    QTest::newRow("ordinary system asks logind")
        << false << "" << int(ShutdownPlan::Route::LogindPowerOff) << "" << "";
    QTest::newRow("preinstallation environment uses its tool")
        << true << "" << command << "wpeutil.exe" << "";
    QTest::newRow("override, ordinary") << false << "touch x" << command << "/bin/sh" << "logind";
    QTest::newRow("override, preinstallation") << true << "touch x" << command << "/bin/sh"
                                               << "wpeutil";
}

void TestPlatform::shutdownPlan()
{
    QFETCH(bool, winPE);
    QFETCH(QString, override);
    QFETCH(QString, routeName);
    // With no override the plan follows the flag: logind with no program, or wpeutil.exe with the
    // single argument Shutdown. Any override runs through /bin/sh, and its last argument carries
    // ROUTE= with the route that would otherwise have been taken.
    const ShutdownPlan plan = platform::shutdownPlan(winPE, override);
    QTEST(int(plan.route), "route");
    QTEST(plan.program, "program");
    if (plan.program == QLatin1String("wpeutil.exe"))
        QCOMPARE(plan.arguments, QStringList{QStringLiteral("Shutdown")});
    if (!routeName.isEmpty())
        QVERIFY(plan.arguments.last().contains(QStringLiteral("ROUTE=") + routeName));
}

void TestPlatform::shutdownOverrideRuns()
{
    const QString marker = m_config->filePath(QStringLiteral("powered-off"));
    // The override writes the route it was handed into a file. The test reads that file as soon as
    // shutDown returns, so the command has to have finished by then.
    qputenv("PELLANDRA_SHUTDOWN_COMMAND",
             QStringLiteral("echo \"$PELLANDRA_SHUTDOWN_ROUTE\" > '%1'").arg(marker).toLocal8Bit());
    shutDown(false);
    // Removed at once so no later test shuts down through it.
    qunsetenv("PELLANDRA_SHUTDOWN_COMMAND");
    QFile file(marker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // With false passed, the ordinary logind route is the one reported to the command.
    QCOMPARE(file.readAll().trimmed(), QByteArray("logind"));
}

void TestPlatform::opticalChanges_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("sysName");
    QTest::addColumn<QString>("mediaChange");
    QTest::addColumn<bool>("rescan");
    QTest::newRow("drive plugged in") << "add" << "sr0" << "" << true;
    QTest::newRow("drive unplugged") << "remove" << "sr1" << "" << true;
    // For a drive, a change counts only when the media-change property is present. An empty value
    // is passed as a null pointer.
    QTest::newRow("disc inserted") << "change" << "sr0" << "1" << true;
    QTest::newRow("other change of a drive") << "change" << "sr0" << "" << false;
    // Names other than sr drives never call for a rescan, whatever the action or property.
    QTest::newRow("a hard disk") << "add" << "sda" << "" << false;
    QTest::newRow("a USB stick's medium") << "change" << "sdb" << "1" << false;
}

void TestPlatform::opticalChanges()
{
    QFETCH(QString, action);
    QFETCH(QString, sysName);
    QFETCH(QString, mediaChange);
    const QByteArray a = action.toLatin1(), n = sysName.toLatin1(), m = mediaChange.toLatin1();
    QTEST(DeviceMonitor::isOpticalChange(a.constData(), n.constData(),
                                         m.isEmpty() ? nullptr : m.constData(), nullptr),
          "rescan");
}

void TestPlatform::aBurstOfChangesIsToldOnce()
{
    DeviceMonitor monitor;
    QSignalSpy told(&monitor, &DeviceMonitor::opticalDevicesChanged);
    // Five changes 50 ms apart must merge into one signal, which holds as long as each arrives
    // before the quiet period of kQuietMs has run out.
    for (int i = 0; i < 5; ++i) {
        monitor.noteChange();
        QTest::qWait(50);
    }
    QVERIFY(told.wait(DeviceMonitor::kQuietMs * 3));
    // Waiting one more quiet period shows that no late second signal follows the first.
    QTest::qWait(DeviceMonitor::kQuietMs + 100);
    QCOMPARE(told.count(), 1);
}

void TestPlatform::manualIsFound()
{
    QTemporaryDir here, program;
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("share/doc/pellandra"))));
    QVERIFY(QDir().mkpath(program.filePath(QStringLiteral("bin"))));
    const QString bin = program.filePath(QStringLiteral("bin"));
    auto touch = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    // The manual is looked for in order: the first folder, then the program folder, then
    // share/doc/pellandra under the program folder's parent. When none of them holds the file the
    // result is empty.
    QCOMPARE(manualPath(here.path(), bin, false), QString());
    QVERIFY(touch(program.filePath(QStringLiteral("share/doc/pellandra/Pellandra.pdf"))));
    QCOMPARE(manualPath(here.path(), bin, false),
             program.filePath(QStringLiteral("share/doc/pellandra/Pellandra.pdf")));
    // Each file added from here on sits earlier in that order than the last one, so each lookup
    // must switch to it.
    QVERIFY(touch(bin + QStringLiteral("/Pellandra.pdf")));
    QCOMPARE(manualPath(here.path(), bin, false), bin + QStringLiteral("/Pellandra.pdf"));
    QVERIFY(touch(here.filePath(QStringLiteral("Pellandra.pdf"))));
    QCOMPARE(manualPath(here.path(), bin, false), here.filePath(QStringLiteral("Pellandra.pdf")));
    // With the last argument true the first folder is passed over, so the program folder wins
    // although both hold the file.
    QCOMPARE(manualPath(here.path(), bin, true), bin + QStringLiteral("/Pellandra.pdf"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "test_platform.moc"
