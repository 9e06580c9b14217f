/*
 * Checks how settings are built from defaults, stored keys and command-line switches, and what
 * saving keeps. Storage goes to a temporary configuration home that is set once for the run and
 * emptied before each test. A fixed date makes the default label predictable. Tests write keys
 * either through saveSettings or directly through RegistryKey, then load again to see which values
 * survive.
 */
#include "app/Settings.h"
#include "platform/Registry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using platform::RegistryKey;
using platform::RegType;

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void firstRunDefaults();
    void commandLineRequestsAndPersistence();
    void finalizeIsOnAfterEveryStart();
    void wrongTypesKeepTheirDefaults();
    void longLabelIsCutWhenSaved();
    void defaultLabelFormat();

private:
    QTemporaryDir config;
    // A fixed date, so the default label is always the same text.
    const QDate today{2026, 12, 14};
};

void TestSettings::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
}

void TestSettings::init()
{
    QDir(config.path()).removeRecursively();
    QDir().mkpath(config.path());
}

void TestSettings::firstRunDefaults()
{
    // With nothing stored, every value comes from the defaults and the label comes from the date.
    const Settings values = loadSettings(true, {}, today);
    QCOMPARE(values.transport, 2);
    QCOMPARE(values.numDev, 100);
    QCOMPARE(values.eject, 1);
    QCOMPARE(values.finalize, 1);
    QCOMPARE(values.erase, 0);
    QCOMPARE(values.burnTest, 0);
    QCOMPARE(values.verify, 0);
    QCOMPARE(values.checksums, 0);
    QCOMPARE(values.filesystem, 1);
    QCOMPARE(values.label, QStringLiteral("Mon December 14 2026"));
    // Among the values checked, the first argument changes only the transport default: 2 when true
    // and 0 when false.
    QCOMPARE(loadSettings(false, {}, today).transport, 0);
}

void TestSettings::commandLineRequestsAndPersistence()
{
    // /TITLE and /FILE are each given twice; the last of each wins.
    Settings values = loadSettings(
        true, {"/ERASE", "/TITLE=First", "/FILE=/a.cdb", "/TITLE=Photos", "/FILE=/b.cdb", "/VERIFY",
         "/CHECKSUMS"},
        today);
    QCOMPARE(values.erase, 1);
    QCOMPARE(values.verify, 1);
    QCOMPARE(values.checksums, 1);
    QCOMPARE(values.label, QStringLiteral("Photos"));
    QCOMPARE(values.collectionPath, QStringLiteral("/b.cdb"));
    values.numDev = 3;
    values.eject = 0;
    // Everything but the collection path is written back. A later load with no switches therefore
    // still has erase, verify and checksums on, and keeps the edited counts.
    saveSettings(values);

    const Settings again = loadSettings(true, {}, today);
    QCOMPARE(again.erase, 1);
    QCOMPARE(again.verify, 1);
    QCOMPARE(again.checksums, 1);
    QCOMPARE(again.eject, 0);
    QCOMPARE(again.numDev, 3);
    QCOMPARE(again.label, QStringLiteral("Photos"));
    QVERIFY(again.collectionPath.isEmpty());
    const auto key = RegistryKey::openForQuery(QString::fromLatin1(kSettingsKeyPath));
    QVERIFY(key.has_value());
    QVERIFY(!key->query(QStringLiteral("collectionPath")).has_value());
    // The settings key maps to a .conf file named after the application, inside a folder named for
    // the organisation.
    QVERIFY(RegistryKey::filePathFor(QString::fromLatin1(kSettingsKeyPath))
                .endsWith(QStringLiteral("Vornel Technologies Inc/Ostrel.conf")));
}

void TestSettings::finalizeIsOnAfterEveryStart()
{
    Settings values = loadSettings(true, {}, today);
    values.finalize = 0;
    saveSettings(values);
    QCOMPARE(RegistryKey::openForQuery(QString::fromLatin1(kSettingsKeyPath))
                 ->query(QStringLiteral("finalize"))
                 ->dword,
             0u);
    // A stored finalize of 0 is overridden to 1 on every load.
    QCOMPARE(loadSettings(true, {}, today).finalize, 1);
}

void TestSettings::wrongTypesKeepTheirDefaults()
{
    RegistryKey key = RegistryKey::create(QString::fromLatin1(kSettingsKeyPath));
    // Values of the wrong type are ignored. Expandable text for the label and text for eject both
    // leave their defaults, while a dword filesystem of 0 is taken.
    key.setString(QStringLiteral("label"), QStringLiteral("Expanded"), RegType::ExpandSz);
    key.setString(QStringLiteral("eject"), QStringLiteral("0"));
    key.setDword(QStringLiteral("filesystem"), 0);
    const Settings values = loadSettings(true, {}, today);
    QCOMPARE(values.label, QStringLiteral("Mon December 14 2026"));
    QCOMPARE(values.eject, 1);
    QCOMPARE(values.filesystem, 0);
}

void TestSettings::longLabelIsCutWhenSaved()
{
    Settings values = loadSettings(true, {QStringLiteral("/TITLE=") + QString(300, 'L')}, today);
    QCOMPARE(values.label.size(), qsizetype(300));
    saveSettings(values);
    // The label is kept whole in memory and cut to kMaxStoredLabel characters only when saved.
    QCOMPARE(loadSettings(true, {}, today).label, QString(kMaxStoredLabel, 'L'));
}

void TestSettings::defaultLabelFormat()
{
    // Short weekday, full month name, day with no leading zero, four-digit year.
    QCOMPARE(defaultLabel(QDate(2027, 3, 1)), QStringLiteral("Mon March 1 2027"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
