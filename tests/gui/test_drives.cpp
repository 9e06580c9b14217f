// Recorder scans through the main window, with virtual recorders.

#include "app/Settings.h"
#include "app/StartupState.h"
#include "drives/cd_devices.h"
#include "engine/DiscEngine.h"
#include "support/Fixtures.h"
#include "ui/MessageBox.h"

#include <QTemporaryDir>

namespace {

// Drives the main window against a scripted engine that reports four virtual recorders, and checks
// what the recorder scan produces. The engine starts once per test case in a temporary folder.
// Each test then wipes the stored settings and opens a fresh window, which runs its own scan. The
// JSON lists, per drive, its identity, its disc and its speeds. One drive fails with "Device busy"
// when CreateEx is called, and one lists only transport 1. The tests read the results back from
// the target and speed combo boxes, the event lines and the global `settings` and scan state.
const char *kRecorders = R"({ "drives": [
  { "product": "Virtual DVD+RW", "driveText": "/dev/vsr0", "transports": [2, 3],
    "discType": 9, "capacityBytes": 4700372992, "usedBytes": 1048576,
    "maxWriteSpeed": 16620, "writeSpeeds": [4155, 8310, 16620], "image": "dvd.img" },
  { "product": "Broken", "driveText": "/dev/vsr1", "image": "x.img",
    "fail": { "CreateEx": "Device busy" } },
  { "product": "Virtual CD-R", "driveText": "/dev/vsr2", "discType": 2,
    "capacityBytes": 737280000, "maxWriteSpeed": 7056, "image": "cd.img" },
  { "product": "Old ASPI", "driveText": "/dev/vsr3", "transports": [1], "discType": 14,
    "maxWriteSpeed": 706, "image": "aspi.img" }
] })";

// Returns every item text in the combo's order, so that a whole list can be checked with one
// QCOMPARE.
QStringList items(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

} // namespace

class TestDrives : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void targetListAndSpeeds();
    void mediumDecidesTheOptions();
    void aspiFindsItsOwnRecorders();
    void aRescanKeepsTheChosenRecorder();

private:
    // Holds the engine's fixture files. initTestCase starts the engine once, so the folder
    // outlives every window.
    QTemporaryDir dir;
    qorvPellandra *window = nullptr;
};

void TestDrives::initTestCase()
{
    // The engine and its recorders are set up once for the whole case; a failure here stops every
    // test.
    QVERIFY(fixtures::startEngineWithRecorders(dir.path(), kRecorders));
}

void TestDrives::init()
{
    // Removing the config folder makes each window start from the first-run settings, so its first
    // scan picks recorder 0.
    QDir(dir.filePath(QStringLiteral("config"))).removeRecursively();
    window = fixtures::openWindow();
    QVERIFY(window);
}

void TestDrives::cleanup()
{
    delete window;
}

void TestDrives::targetListAndSpeeds()
{
    const Ui::qorvPellandraClass &ui = window->form();
    // Free space is (capacityBytes − usedBytes) / 1048576, shown with two decimals: (4700372992 −
    // 1048576) / 1048576 = 4481.625, shown as 4481.63 MB. For the CD-R, 737280000 / 1048576 =
    // 703.125, shown as 703.13. The failing drive and the ASPI-only drive are absent from this
    // list.
    QCOMPARE(items(ui.comboBox),
             (QStringList{"PELLANDRA Virtual DVD+RW (/dev/vsr0) DVD+RW 4481.63 MB Free",
                          "PELLANDRA Virtual CD-R (/dev/vsr2) CD-R 703.13 MB Free"}));
    QCOMPARE(ui.comboBox->currentIndex(), 0);
    // The listed write speeds become multiples of 1385 KB/s for this disc: 4155 / 1385 = 3.0x and
    // 16620 / 1385 = 12.0x. "Auto-Select" comes first.
    QCOMPARE(items(ui.comboBox_2),
             (QStringList{"Auto-Select", "3.0x (4155 KB/s)", "6.0x (8310 KB/s)",
                          "12.0x (16620 KB/s)"}));
    QVERIFY(ui.pushButton->isEnabled());
    // The first recorder's medium already holds 1048576 used bytes, and the test expects the next
    // start address to be 512.
    QCOMPARE(window->devices()->devices.at(0).startAddress, 512u);
    QVERIFY(window->eventLines().last().endsWith(QStringLiteral("Scanning complete. (SPTI Transport)")));
    // The chosen recorder index is mirrored into the global settings as soon as the combo changes,
    // as the next check shows.
    QCOMPARE(settings.numDev, 0);

    ui.comboBox->setCurrentIndex(1);
    QCOMPARE(settings.numDev, 1);
    // The CD-R lists only its maximum speed, 7056 KB/s, but the combo fills with a probed ladder
    // whose top is 7056 / 176.4 = 40.0x.
    QCOMPARE(ui.comboBox_2->count(), 15); // Auto-Select and 14 probed CD speeds
    QCOMPARE(ui.comboBox_2->itemText(14), QStringLiteral("40.0x (7056 KB/s)"));
}

void TestDrives::mediumDecidesTheOptions()
{
    const Ui::qorvPellandraClass &ui = window->form();
    // DVD+RW: erasable, no test writes, verification possible.
    QVERIFY(ui.checkBox->isEnabled());
    // On the DVD+RW, checkBox_2 is disabled while checkBox is enabled; on the CD-R the two swap.
    QVERIFY(!ui.checkBox_2->isEnabled());
    QVERIFY(ui.checkBox_4->isEnabled());

    ui.comboBox->setCurrentIndex(1); // CD-R
    QVERIFY(!ui.checkBox->isEnabled());
    QVERIFY(ui.checkBox_2->isEnabled());
    ui.checkBox_2->setChecked(true);
    // Checking checkBox_2 disables checkBox_4, and unchecking it enables checkBox_4 again.
    QVERIFY(!ui.checkBox_4->isEnabled());
    ui.checkBox_2->setChecked(false);
    QVERIFY(ui.checkBox_4->isEnabled());
}

void TestDrives::aspiFindsItsOwnRecorders()
{
    // Index 0 of the transport combo is ASPI, the first of its three items.
    window->form().comboBox_4->setCurrentIndex(0); // ASPI
    window->refreshDevices();
    QVERIFY(fixtures::waitIdle(window));
    // The refresh runs asynchronously; waiting for the idle window and then for the scan flag to
    // clear ensures the target list is final.
    QVERIFY(QTest::qWaitFor([] { return !scanRunning; }));
    const QStringList targets = items(window->form().comboBox);
    // Under ASPI, the ASPI-only drive appears and has no capacity, so its text ends in "Empty"
    // instead of a free-space figure.
    QCOMPARE(targets.size(), qsizetype(2));
    QVERIFY(targets.contains(QStringLiteral("PELLANDRA Old ASPI (/dev/vsr3) Empty")));
    QCOMPARE(settings.transport, 0);
}

void TestDrives::aRescanKeepsTheChosenRecorder()
{
    // A disc change starts a rescan; the recorder the user chose stays
    // chosen (by its device, not its place) rather than going back to the
    // first, even when the command line named another one.
    commandLineRequests.recorderGiven = true;
    // The command line asks for recorder 1, which is also the index chosen below, so the check
    // shows the choice surviving rescans.
    commandLineRequests.recorderNumberValid = true;
    commandLineRequests.recorderNumber = 1;
    const Ui::qorvPellandraClass &ui = window->form();
    ui.comboBox->setCurrentIndex(1);
    // Two rescans in a row, so the kept selection is shown to be stable and not only correct on
    // the first scan after the user chose.
    for (int scan = 0; scan < 2; ++scan) {
        window->refreshDevices();
        QVERIFY(QTest::qWaitFor([] { return !scanRunning && currentOperation == OperationIdle; }));
        QCOMPARE(ui.comboBox->currentIndex(), 1);
        QVERIFY(ui.comboBox->currentText().contains(QStringLiteral("Virtual CD-R")));
        QCOMPARE(ui.comboBox_2->count(), 15);
    }
    // Restores the default requests so that later tests do not see a recorder given on the command
    // line.
    commandLineRequests = CommandLineRequests();
}

QTEST_MAIN(TestDrives)
#include "test_drives.moc"
