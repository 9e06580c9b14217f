// The main window's recorders: scans, the "Target" list and its speeds, and
// the command line carried out after the first completed scan.

#include "ui/qorvPellandra.h"

#include "app/EventLog.h"
#include "app/Operations.h"
#include "app/Settings.h"
#include "app/StartupState.h"
#include "compilation/Compilation.h"
#include "ui/myTreeWidget.h"
#include "drives/cd_devices.h"
#include "platform/DeviceMonitor.h"
#include "ui/MessageBox.h"
#include "ui/wait_form.h"

// Creates the device object and the cd_thread that runs jobs on it. Its signals are wired to the
// wait form and to the scan, file-tree and write completion slots. A device monitor calls
// refreshDevices() whenever drives or discs change.
void qorvPellandra::createDeviceWorker()
{
    devices_ = new cd_devices(this);
    cdThread = new cd_thread(devices_, this);
    connect(devices_, &cd_devices::get_CD_DVD_devices_complette, this,
            &qorvPellandra::get_CD_DVD_devices_complette);
    connect(devices_, &cd_devices::setTitles, this, &qorvPellandra::setTitles_waitForm);
    connect(devices_, &cd_devices::setProgressBarVisible, this,
            &qorvPellandra::setProgressBarVisible_waitForm);
    connect(devices_, &cd_devices::setProgressBarProc, this,
            &qorvPellandra::setProgressBarProc_waitForm);
    connect(devices_, &cd_devices::emitErasing, this, &qorvPellandra::startTimerErase_waitForm);
    connect(devices_, &cd_devices::makeFileTree_fromItem_complette, this,
            &qorvPellandra::makeFileTree_fromItem_complette);
    connect(devices_, &cd_devices::write_complette, this, &qorvPellandra::write_complette);

    // A drive plugged in or out, or a disc put in or taken out: look again.
    auto *monitor = new platform::DeviceMonitor(this);
    connect(monitor, &platform::DeviceMonitor::opticalDevicesChanged, this,
            &qorvPellandra::refreshDevices);
}

bool qorvPellandra::scanRunning_()
{
    return scanRunning;
}

void qorvPellandra::initSystem()
{
    startScan();
}

// Both entry points only call startScan(), so they do nothing while a scan or any other operation
// runs.
void qorvPellandra::refreshDevices()
{
    startScan();
}

// Starts a scan without a Cancel button and sets the transport from comboBox_4. It remembers the
// chosen recorder, empties the Target list and starts the scan job. get_CD_DVD_devices_complette()
// finishes it and returns the state to idle.
void qorvPellandra::startScan()
{
    if (scanRunning || currentOperation != OperationIdle)
        return;
    currentOperation = OperationScan;
    lastBurnSucceeded = false;
    writeIntoLogView(eventlog::Information, tr("Scanning devices"));
    setTitles_waitForm(tr("Initializing..."), tr("Looking for CD/DVD/Blu-ray Devices"));
    waitForm_->prepare(false);
    waitForm_->show();
    scanRunning = true;
    devices_->transportCode = transportCodeForIndex(ui.comboBox_4->currentIndex());
    // The user's recorder stays chosen across rescans (a disc change starts
    // one) for as long as it is there.
    const int chosen = ui.comboBox->currentIndex();
    // The key is read before the list is cleared. The bounds check skips index -1 from an empty
    // list and any index past the last scan's devices.
    if (chosen >= 0 && chosen < devices_->devices.size())
        chosenRecorder = recorderKey(devices_->devices.at(chosen));
    // Clearing a non-empty combo box emits currentIndexChanged(-1), which empties and disables the
    // speed list.
    ui.comboBox->clear();
    cdThread->startJob(cd_thread::ScanJob);
}

// Handles the end of a scan and falls back across transports when nothing is found. A first empty
// scan sets numDev to 100 as a marker and retries with transport index 2. While the marker holds,
// each further empty scan steps the index down, 2 to 1 to 0. An empty scan at index 0 clears the
// marker and reports that no devices were found.
void qorvPellandra::get_CD_DVD_devices_complette()
{
    closeWaitForm();
    lastBurnSucceeded = false;
    const QString transport = ui.comboBox_4->currentText();
    const QString complete = tr("Scanning complete. (%1 Transport)").arg(transport);
    const QString noneFound = tr("No devices being found. (%1 Transport)").arg(transport);
    // Logs the empty result, switches the transport and clears both busy flags, because
    // startScan() refuses to run while either is set.
    auto retryWithTransport = [&](int index) {
        writeIntoLogView(eventlog::Information, complete);
        writeIntoLogView(eventlog::Warning, noneFound);
        ui.comboBox_4->setCurrentIndex(index);
        scanRunning = false;
        currentOperation = OperationIdle;
        startScan();
    };
    if (devices_->devices.isEmpty()) {
        if (firstScan) {
            firstScan = false;
            settings.numDev = 100;
            retryWithTransport(2);
            return;
        }
        if (settings.numDev == 100 && ui.comboBox_4->currentIndex() != 0) {
            retryWithTransport(ui.comboBox_4->currentIndex() - 1);
            return;
        }
        settings.numDev = 0;
    }
    if (settings.numDev == 100)
        settings.numDev = 0;
    firstScan = false;

    // The first addItem makes index 0 current and emits the change while scanRunning is still
    // true, so the slot ignores it. Speeds are filled later by selectRecorder() or
    // chooseRecorderAt().
    for (const DriveRecord &record : std::as_const(devices_->devices))
        ui.comboBox->addItem(targetEntryText(record));
    writeIntoLogView(eventlog::Information, complete);
    if (ui.comboBox->count() == 0) {
        ui.comboBox_2->clear();
        ui.comboBox_2->setEnabled(false);
        writeIntoLogView(eventlog::Warning, noneFound);
        // With checkBox_3 checked the window closes instead of showing the message.
        if (ui.checkBox_3->isChecked()) {
            close();
        } else {
            MessageBox::information(this, tr("No devices being found"),
                                    tr("No CD/DVD/Blu-ray devices found.\nMake sure that burner is "
                                       "plugged in and turned on.\nOr select other transport and "
                                       "refresh device list."));
        }
    }
    scanRunning = false;
    currentOperation = OperationIdle;
    // The command line is carried out once: a rescan that completes while
    // the unknown-arguments box is open must not run it a second time.
    const bool firstCompletion = commandLinePending && !commandLineTaken;
    // commandLineTaken is set before reportUnknownArguments() can open its box. A close from that
    // function returns false and ends the handling here. Later scans reselect the remembered
    // recorder and fall back to selectRecorder() only when it is gone.
    commandLineTaken = true;
    if (firstCompletion && !reportUnknownArguments())
        return;
    if (firstCompletion || !reselectChosenRecorder())
        selectRecorder();
    if (firstCompletion)
        carryOutCommandLine();
}

// Identifies a drive across scans: an ASPI drive by its address bytes, any other drive by its
// device name.
QByteArray qorvPellandra::recorderKey(const DriveRecord &record)
{
    if (record.transport == DISCENGINE_TRANSPORT_ASPI)
        return QByteArray(reinterpret_cast<const char *>(record.address.data()),
                          qsizetype(record.address.size()));
    return record.deviceName;
}

// Also enables the burn button. Right after a scan, index 0 is already current, so choosing 0 must
// fill the speeds here.
void qorvPellandra::chooseRecorderAt(int index)
{
    // The list fills the speeds when the index changes; an unchanged index
    // needs them filled here.
    const bool alreadyCurrent = ui.comboBox->currentIndex() == index;
    ui.comboBox->setCurrentIndex(index);
    if (alreadyCurrent)
        fillSpeedList(index);
    ui.pushButton->setEnabled(true);
}

// Returns false when no recorder was remembered or it is no longer present; otherwise the first
// matching drive is chosen.
bool qorvPellandra::reselectChosenRecorder()
{
    if (chosenRecorder.isEmpty())
        return false;
    for (qsizetype i = 0; i < devices_->devices.size(); ++i) {
        if (recorderKey(devices_->devices.at(i)) != chosenRecorder)
            continue;
        chooseRecorderAt(int(i));
        return true;
    }
    return false;
}

// True when /VADIDU= was given and its number is invalid or past the end of the 1-based list. For
// example, number 3 with 2 recorders gives true.
bool qorvPellandra::recorderRequestNamesNoRecorder() const
{
    const CommandLineRequests &requests = commandLineRequests;
    return requests.recorderGiven
        && (!requests.recorderNumberValid || requests.recorderNumber > ui.comboBox->count());
}

// Lists the recorders with 1-based numbers, such as "1: A; 2: B", or "none" when the list is
// empty.
QString qorvPellandra::noSuchRecorderText() const
{
    QStringList present;
    for (int i = 0; i < ui.comboBox->count(); ++i)
        present << QStringLiteral("%1: %2").arg(i + 1).arg(ui.comboBox->itemText(i));
    return tr("There is no recorder number \"%1\" (/VADIDU=); the recorders here are: %2")
        .arg(commandLineRequests.recorderArgument,
             present.isEmpty() ? tr("none") : present.join(QStringLiteral("; ")));
}

// Logs each unknown argument. If there are any and checkBox_3 is checked, the window closes and
// false tells the caller to stop. Otherwise they are shown together in one box before the root and
// the controls are set up.
bool qorvPellandra::reportUnknownArguments()
{
    const QStringList unknown = commandLineRequests.unknownArguments;
    QString lines;
    for (const QString &argument : unknown) {
        const QString line = tr("Unknown argument: %1").arg(argument);
        writeIntoLogView(eventlog::Warning, line);
        lines += line + QLatin1Char('\n');
    }
    if (!unknown.isEmpty()) {
        if (ui.checkBox_3->isChecked()) {
            close();
            return false;
        }
        MessageBox::information(this, tr("Unknown arguments"), lines);
    }
    commandLinePending = false;
    // The root must be set up before the label is applied, because on_lineEdit_textChanged() only
    // renames fileTreeRoot when it is set.
    setUpRoot();
    applySettingsToControls();
    return true;
}

// Stores the root pointer that the label slot uses, then sets the root up with the current label
// and time.
void qorvPellandra::setUpRoot()
{
    fileTreeRoot = rootItem();
    setUpRootItem(view, fileTreeRoot, ui.lineEdit->text(), QDateTime::currentDateTime());
}

void qorvPellandra::applySettingsToControls()
{
    const Settings values = settings; // each control's slot writes back as it changes
    ui.lineEdit->setText(values.label);
    ui.checkBox->setChecked(values.erase != 0);
    ui.checkBox_6->setChecked(values.finalize != 0);
    ui.checkBox_2->setChecked(values.burnTest != 0);
    ui.checkBox_4->setChecked(values.verify != 0);
    ui.checkBoxChecksums->setChecked(values.checksums != 0);
    ui.checkBox_5->setChecked(values.eject != 0);
    ui.comboBox_5->setCurrentIndex(values.filesystem);
}

// Uses numDev when it fits the list. Otherwise, for example a saved 3 with only 2 drives, numDev
// falls back to 0 with that drive's speeds, and the burn button is enabled only if any drive
// exists. A /VADIDU= number within the count then overrides the choice, so number 2 selects index
// 1.
void qorvPellandra::selectRecorder()
{
    const int count = ui.comboBox->count();
    if (settings.numDev >= count) {
        ui.pushButton->setEnabled(count > 0);
        if (count > 0) {
            settings.numDev = 0;
            fillSpeedList(0);
        }
    } else {
        chooseRecorderAt(settings.numDev);
    }
    // An unusable /VADIDU= number reads as 1 here; a burn it asked for is
    // refused before anything is written (burnCanStart).
    if (count >= commandLineRequests.recorderNumber)
        ui.comboBox->setCurrentIndex(commandLineRequests.recorderNumber - 1);
}

// Carries out at most one request. Items to add come first, and their finish slot starts any
// requested burn. Otherwise a collection named in the settings is loaded, and only when neither
// applies is the burn started directly.
void qorvPellandra::carryOutCommandLine()
{
    if (!commandLineRequests.addItems.isEmpty()) {
        addFolderToTree_fromCommandPrompt();
    } else if (!settings.collectionPath.isEmpty()) {
        collectionPath = settings.collectionPath;
        startLoad();
    } else if (commandLineRequests.burnRequested) {
        startRequestedBurn();
    }
}

void qorvPellandra::startRequestedBurn()
{
    // A requested burn goes through the same path as clicking the burn button.
    on_pushButton_clicked();
}

void qorvPellandra::on_comboBox_currentIndexChanged(int index)
{
    // Index -1 arrives when the list is cleared; the speed list is emptied and the meter updated.
    if (index == -1 || ui.comboBox->count() == 0) {
        ui.comboBox_2->clear();
        ui.comboBox_2->setEnabled(false);
        updateDiscMeter();
        return;
    }
    // During a scan the list is being refilled, so changes are ignored. An index past the device
    // list is ignored too.
    if (index >= devices_->devices.size() || scanRunning)
        return;
    fillSpeedList(index);
    // While the command line is pending, the selection is not saved as numDev.
    if (!commandLinePending)
        settings.numDev = index;
}

// Index 0 of the speed list is always "Auto-Select", so drive speed k sits at index k+1; a label
// of "8x" with speed 1385 shows as "8x (1385 KB/s)". Through on_comboBox_2_currentIndexChanged,
// refilling leaves settings.speed at 0. Erase needs a rewritable medium, and test writing needs
// both medium and drive to allow it.
void qorvPellandra::fillSpeedList(int index)
{
    const DriveRecord &record = devices_->devices.at(index);
    ui.comboBox_2->clear();
    ui.comboBox_2->addItem(tr("Auto-Select"));
    for (const media::SpeedEntry &entry : record.writeSpeeds)
        ui.comboBox_2->addItem(QStringLiteral("%1 (%2 KB/s)").arg(entry.label).arg(entry.speed));
    ui.comboBox_2->setCurrentIndex(0);
    ui.comboBox_2->setEnabled(true);

    const bool testWritable = media::isTestWritable(record.discType) && record.testWritable;
    ui.checkBox->setEnabled(media::isRewritable(record.discType));
    ui.checkBox_2->setEnabled(testWritable);
    // Verify stays available unless a test write is possible and checked.
    ui.checkBox_4->setEnabled(!testWritable || !ui.checkBox_2->isChecked());
    updateDiscMeter(); // another recorder or medium, another room
}
