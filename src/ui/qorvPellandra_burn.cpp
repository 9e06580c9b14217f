// The main window's side of a burn: the checks of "Burn Data", the assembly
// and the burn job on cd_thread, and how their outcome is told.

#include "ui/qorvPellandra.h"

#include "app/EventLog.h"
#include "app/ExitStatus.h"
#include "app/Operations.h"
#include "app/RunReport.h"
#include "app/Settings.h"
#include "app/StartupState.h"
#include "compilation/Compilation.h"
#include "compilation/ItemReader.h"
#include "ui/myTreeWidget.h"
#include "drives/cd_devices.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/wait_form.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace {
// How long the assembly of the running burn has taken.
QElapsedTimer assemblyClock;
} // namespace

// Whether a top-level item would take the checksum list's name (UDF, and
// Windows reading the disc, tell names apart regardless of case).
bool qorvPellandra::holdsChecksumListName(const QTreeWidgetItem *root)
{
    // Only the root's direct children are checked, so a SHA256SUMS inside a folder does not count,
    // while "sha256sums" or "Sha256Sums" at the top does; a null root yields false.
    for (int i = 0; root && i < root->childCount(); ++i)
        if (items::nameOf(root->child(i)).compare(QLatin1String("SHA256SUMS"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void qorvPellandra::clearUnattendedRequests()
{
    // Drops the command line's burn and exit-if-ok requests so that a later load or burn is not
    // carried out as the command line's, and a later success does not close the window for them.
    commandLineRequests.burnRequested = false;
    commandLineRequests.exitIfOkRequested = false;
}

bool qorvPellandra::burnCanStart()
{
    // brief is the line for the run report and the event view; full is the message-box text, which
    // ends with a period.
    struct Refusal {
        QString brief, full;
    };
    // The checks run in order and only the first that fails is told; for example, an empty
    // compilation with no recorder reports "Nothing to burn", not "No devices being found".
    std::optional<Refusal> refusal;
    const QList<DriveRecord> &drives = devices_->devices;
    // currentIndex is -1 when the recorder list is empty; the range check below runs before any
    // drives.at(selected).
    const int selected = ui.comboBox->currentIndex();
    if (rootItem()->childCount() == 0) {
        refusal = Refusal{tr("Nothing to burn"), tr("Nothing to burn.")};
    } else if (commandLineRequests.burnRequested && recorderRequestNamesNoRecorder()) {
        // Never burn on another recorder than the one the command named.
        const QString text = noSuchRecorderText();
        refusal = Refusal{text, text};
    } else if (drives.isEmpty() || selected < 0 || selected >= drives.size()) {
        refusal = Refusal{tr("No devices being found"), tr("No devices being found.")};
    } else if (drives.at(selected).discType == media::kNoMedium) {
        refusal = Refusal{tr("No media inserted"), tr("No media inserted.")};
    } else if (ui.checkBoxChecksums->isChecked() && holdsChecksumListName(rootItem())) {
        const QString text = tr("The compilation already holds an item named SHA256SUMS at the "
                                "top, where the checksum list goes: rename it, or turn off Add "
                                "checksum list");
        refusal = Refusal{text, text + QLatin1Char('.')};
    } else if (drives.at(selected).freeSpace <= quint64(compilationTotalSize)
               && !(ui.checkBox->isEnabled() && ui.checkBox->isChecked())) {
        refusal = Refusal{tr("There is not enough free space on the media"),
                          tr("There is not enough free space on the media.")};
    }
    if (!refusal)
        return true;
    // The report keeps the refusal as its outcome even though no burn starts.
    runReport().outcome = refusal->brief;
    // With checkBox_3 checked no box is shown: the refusal becomes a warning line, the requests
    // are dropped and the window closes.
    if (ui.checkBox_3->isChecked()) {
        writeIntoLogView(eventlog::Warning, refusal->brief);
        clearUnattendedRequests();
        close();
        return false;
    }
    MessageBox::warning(this, tr("Warning"), refusal->full);
    clearUnattendedRequests();
    return false;
}

void qorvPellandra::on_pushButton_clicked()
{
    // Reset first, so that a refused or failed burn leaves saveRunReport writing BurnNotSucceeded
    // until write_complette sets it again.
    lastBurnSucceeded = false;
    if (!burnCanStart())
        return;
    // From here on a Cancel is kept until the jobs reach their next step,
    // however early it comes.
    devices_->stopRequested = false;
    devices_->cancelled = false;
    devices_->volumeLabel = ui.lineEdit->text();
    // Any file-system setting other than UDF falls back to ISO9660 with Joliet.
    devices_->fileSystem = settings.filesystem == DISCENGINE_FS_UDF ? DISCENGINE_FS_UDF
                                                                    : DISCENGINE_FS_ISO9660_JOLIET;
    devices_->checksums = ui.checkBoxChecksums->isChecked();
    // What the report says of the burn, as it starts.
    RunReport &report = runReport();
    // burnCanStart has already checked that this index lies within devices.
    const DriveRecord &target = devices_->devices.at(ui.comboBox->currentIndex());
    report.burnStarted = true;
    report.steps.clear();
    report.recorderVendor = target.vendor;
    report.recorderProduct = target.product;
    // The device is named by driveText when it has one, otherwise by deviceName decoded as local
    // 8-bit text.
    report.recorderDevice = target.driveText.isEmpty() ? QString::fromLocal8Bit(target.deviceName)
                                                       : target.driveText;
    report.mediumType = target.discTypeName;
    report.freeBytesBefore = target.freeSpace;
    report.fileSystem = devices_->fileSystem == DISCENGINE_FS_UDF ? QStringLiteral("UDF")
                                                                  : QStringLiteral("ISO9660 + Joliet");
    report.label = devices_->volumeLabel;
    const CompilationTotals totals = countTotals(fileTreeEntries);
    report.files = totals.files;
    report.folders = totals.folders;
    report.bytes = totals.bytes;
    // makeFileTree_fromItem_complette reads this clock for the assembly step's duration.
    assemblyClock.start();
    currentOperation = OperationAssemble;
    setTitles_waitForm(devices_->fileSystem == DISCENGINE_FS_UDF ? tr("Assembling UDF File Tree")
                                                 : tr("Assembling ISO9660JolietFileTree"),
                       QString());
    waitForm_->prepare(true);
    waitForm_->setProgressBarVisible();
    waitForm_->show();
    // The root must be handed over before startJob, as the assemble job builds from assemblyRoot.
    cdThread->assemblyRoot = rootItem();
    cdThread->startJob(cd_thread::AssembleJob);
}

void qorvPellandra::tellFailure()
{
    // Every failure path leaves lastErrorText as the report's outcome.
    runReport().outcome = lastErrorText;
    // A cancellation never opens a box: it is a warning line, and the window closes only when
    // checkBox_3 is checked.
    if (devices_->cancelled) {
        writeIntoLogView(eventlog::Warning, lastErrorText);
        if (ui.checkBox_3->isChecked())
            close();
    } else if (ui.checkBox_3->isChecked()) {
        // No box tells an unattended run why; its log must.
        writeIntoLogView(eventlog::Error, lastErrorText);
        close();
    } else {
        MessageBox::critical(this, tr("Error"), lastErrorText);
    }
}

void qorvPellandra::makeFileTree_fromItem_complette(bool ok)
{
    // The step is recorded whether or not the assembly succeeded; elapsed milliseconds become
    // seconds, e.g. 2500 ms gives 2.5, and an error text is kept only on failure.
    runReport().steps.append({QStringLiteral("assembly"), ok, double(assemblyClock.elapsed()) / 1000.0,
                              0, ok ? QString() : lastErrorText});
    // On failure the burn job never starts; the requests are dropped before tellFailure, which may
    // close the window.
    if (!ok) {
        closeWaitForm();
        currentOperation = OperationIdle;
        clearUnattendedRequests();
        tellFailure();
        return;
    }
    const int selected = ui.comboBox->currentIndex();
    const QList<media::SpeedEntry> &speeds = devices_->devices.at(selected).writeSpeeds;
    const int speedIndex = ui.comboBox_2->currentIndex();
    devices_->selectedDevice = selected;
    // Speed index 0 (or -1) takes the last entry of writeSpeeds, or kAutoSpeed when the list is
    // empty; index k from 1 up takes entry k-1, so index 2 gives the second entry, and an index
    // past the end gives kAutoSpeed.
    if (speedIndex <= 0)
        devices_->writeSpeed = speeds.isEmpty() ? media::kAutoSpeed : speeds.last().speed;
    else
        devices_->writeSpeed = speeds.value(speedIndex - 1, {media::kAutoSpeed, {}}).speed;
    devices_->chosenWriteSpeed = devices_->writeSpeed;
    // Erasing needs the box enabled as well as checked, the same rule the free-space check uses.
    devices_->erase = ui.checkBox->isChecked() && ui.checkBox->isEnabled();
    devices_->volumeLabel = ui.lineEdit->text();
    devices_->eject = ui.checkBox_5->isChecked();
    devices_->finalize = ui.checkBox_6->isChecked();
    // An unattended burn is always a real one.
    devices_->testMode = !commandLineRequests.burnRequested && ui.checkBox_2->isChecked()
        && ui.checkBox_2->isEnabled();
    // Test mode always turns verifying off, whatever checkBox_4 says.
    devices_->verify = !devices_->testMode && ui.checkBox_4->isChecked();
    // The report gets the flags as handed to the job, after the test-mode and verify overrides
    // above.
    RunReport &report = runReport();
    report.erase = devices_->erase;
    report.verify = devices_->verify;
    report.eject = devices_->eject;
    report.finalize = devices_->finalize;
    report.testMode = devices_->testMode;
    report.checksums = devices_->checksums;
    currentOperation = OperationBurn;
    cdThread->startJob(cd_thread::BurnJob);
}

void qorvPellandra::write_complette(bool ok)
{
    // Waits for cdThread to finish before the results it left in devices_ are read.
    cdThread->wait();
    closeWaitForm();
    currentOperation = OperationIdle;
    // A report can be saved after a failed burn as well as after a successful one.
    saveReportAction->setEnabled(true);
    // An ejected disc is not rescanned, on failure or success.
    const bool ejected = devices_->eject;
    if (!ok) {
        clearUnattendedRequests();
        if (!ejected)
            refreshDevices();
        tellFailure();
        return;
    }
    lastBurnSucceeded = true;
    // Sources left out while adding and items left out during assembly add up, e.g. 2 and 1 give
    // "3 files were left out".
    const int leftOut = leftOutSources() + devices_->leftOutInAssembly;
    // An exit status is recorded only for a burn asked for on the command line, marked when any
    // file was left out.
    if (commandLineRequests.burnRequested)
        exitstatus::recordRequestedBurnSucceeded(leftOut > 0);
    const QString suffix = devices_->testMode ? tr(" (Test Mode)") : QString();
    writeIntoLogView(eventlog::Information, tr("Burning successfully completed") + suffix);
    runReport().outcome = tr("Burning successfully completed") + suffix;
    if (leftOut > 0)
        writeIntoLogView(eventlog::Warning,
                         leftOut == 1 ? tr("1 file was left out; see above")
                                      : tr("%1 files were left out; see above").arg(leftOut));
    // Any of these closes the window at once, with no box and no device rescan.
    if (commandLineRequests.exitIfOkRequested || ui.checkBox_3->isChecked()
        || ui.checkBox_7->isChecked()) {
        close();
        return;
    }
    if (!ejected)
        refreshDevices();
    MessageBox::information(this, tr("Congratulation"), tr("Burning successfully completed") + suffix);
    clearUnattendedRequests();
}

void qorvPellandra::saveRunReport()
{
    QString path = FileDialog::getSaveFileName(this, tr("Save Burn Report"), lastUsedDirectory,
                                               tr("Burn reports (*.json)"));
    if (path.isEmpty())
        return;
    // ".json" is added only when the name has no suffix at all, so "report.txt" is kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".json");
    // The status the same burn would have ended an unattended run with.
    const int status = lastBurnSucceeded ? exitstatus::Success : exitstatus::BurnNotSucceeded;
    QString error;
    // On failure write leaves its reason in error, which the warning box shows.
    if (runReport().write(path, status, error))
        writeIntoLogView(eventlog::Information, tr("Burn report saved to %1").arg(path));
    else
        MessageBox::warning(this, tr("Warning"), error);
}
