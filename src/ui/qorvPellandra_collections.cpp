// The main window's collection files: saving the compilation and loading one
// back.

#include "ui/qorvPellandra.h"

#include "app/EventLog.h"
#include "app/Operations.h"
#include "app/StartupState.h"
#include "collections/CollectionFormat.h"
#include "collections/load_thread.h"
#include "collections/save_thread.h"
#include "compilation/Compilation.h"
#include "ui/myTreeWidget.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/wait_form.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Linux names are case-sensitive; a collection saved as "DISC.CDB" on
// another system must still be offered.
QString collectionFilter()
{
    // Translated under the window's context, as no tr is at hand outside the class; the character
    // classes match any mix of case in the suffix.
    return QCoreApplication::translate("qorvPellandra", "Burn collection (*.[cC][dD][bB])");
}

QFileDialog::Options collectionDialogOptions()
{
    // On WinPE Qt's own dialog replaces the native one.
    return isWinPE ? QFileDialog::DontUseNativeDialog : QFileDialog::Options();
}

} // namespace

// Both workers are created once and reused; save progress goes to the progress window, while load
// progress and log lines come through connectItemBuilder.
void qorvPellandra::createCollectionWorkers()
{
    saveThread = new save_thread(this);
    connect(saveThread, &save_thread::saveItemFromFileTreeFinished, this,
            &qorvPellandra::saveItemFromFileTreeFinished);
    connect(saveThread, &save_thread::setProgressBarProc, this,
            &qorvPellandra::setProgressBarProc_waitForm);

    loadThread = new load_thread(this);
    connect(loadThread, &load_thread::loadItemToFileTreeFinished, this,
            &qorvPellandra::loadItemToFileTreeFinished);
    connectItemBuilder(loadThread);
}

void qorvPellandra::saveTree()
{
    const QString typed = FileDialog::getSaveFileName(this, tr("Save File As"), lastUsedDirectory,
                                                      collectionFilter(), collectionDialogOptions());
    // An empty name ends the save with nothing started.
    const QString fileName = collection::withCollectionSuffix(typed);
    if (fileName.isEmpty())
        return;
    // The dialog asked about replacing the name typed, not the one with the
    // suffix added.
    if (fileName != typed && QFileInfo::exists(fileName)
        && MessageBox::question(this, tr("Save File As"),
                                tr("%1 already exists.\nDo you want to replace it?")
                                    .arg(QDir::toNativeSeparators(fileName)))
            == QMessageBox::No)
        return;
    // The directory is remembered for the next open or save dialog.
    currentOperation = OperationSaveCollection;
    lastUsedDirectory = QFileInfo(fileName).path();
    setTitles_waitForm(tr("Saving Items to a File"), QString());
    waitForm_->prepare(false);
    waitForm_->show();
    // The root and file name must be set before start, as the worker reads them.
    saveThread->prepare(rootItem(), fileName);
    saveThread->start(QThread::InheritPriority);
}

void qorvPellandra::saveItemFromFileTreeFinished(int result)
{
    closeWaitForm();
    currentOperation = OperationIdle;
    // The name shown is the one the worker reports having saved to.
    const QString shown = QDir::toNativeSeparators(QFileInfo(saveThread->fileNameSaved()).filePath());
    // Saved is praised; NameDoesNotFit names the item whose name holds a line break; every other
    // result gets a plain error.
    switch (result) {
    case save_thread::Saved:
        MessageBox::information(this, tr("Info"), tr("Successfully saved to:\n%1").arg(shown));
        break;
    case save_thread::NameDoesNotFit:
        MessageBox::critical(this, tr("Error"),
                             tr("Cannot save to:\n%1\n\nThe name of %2 holds a line break, which a "
                                "collection file cannot keep. Nothing was written.")
                                 .arg(shown, saveThread->unfitItem()));
        break;
    default:
        MessageBox::critical(this, tr("Error"), tr("Cannot save to:\n%1").arg(shown));
        break;
    }
}

void qorvPellandra::loadTree()
{
    collectionPath.clear();
    collectionPath = FileDialog::getOpenFileName(this, tr("Open File"), lastUsedDirectory,
                                                 collectionFilter(), collectionDialogOptions());
    if (collectionPath.isEmpty())
        return;
    lastUsedDirectory = QFileInfo(collectionPath).path();
    // An empty compilation is loaded at once; otherwise it is emptied first through
    // delItemFromFileTree, with currentOperation already marking a collection load.
    if (rootItem()->childCount() == 0) {
        startLoad();
        return;
    }
    // Answering No leaves the compilation untouched and nothing is loaded.
    if (MessageBox::question(this, tr("Current File Tree will be cleared"),
                             tr("Are you sure you want to clear the File Tree?"))
        == QMessageBox::No)
        return;
    currentOperation = OperationLoadCollection;
    delItemFromFileTree();
}

void qorvPellandra::startLoad()
{
    currentOperation = OperationLoadCollection;
    setTitles_waitForm(tr("Adding items to the File Tree"), QString());
    waitForm_->prepare(true);
    waitForm_->show();
    // The path and root must be set before start, as the worker reads them.
    loadThread->prepare(collectionPath, rootItem());
    loadThread->start(QThread::InheritPriority);
}

void qorvPellandra::loadItemToFileTreeFinished(QTreeWidgetItem *target, int result)
{
    // Called for every result so the progress window closes; what was built is attached unless the
    // file could not be read.
    finishItemBuilding(target, loadThread->takeNewTopLevelItems(),
                       result != load_thread::CannotRead);
    // A stopped load ends here without any message.
    if (loadThread->wasStopped())
        return;

    const QString shown = QDir::toNativeSeparators(collectionPath);
    if (result == load_thread::CannotRead) {
        // An unreadable file drops the command line's requests; with checkBox_3 it becomes an
        // error line and the window closes, otherwise a box.
        clearUnattendedRequests();
        if (ui.checkBox_3->isChecked()) {
            writeIntoLogView(eventlog::Error, tr("Cannot load from: %1").arg(shown));
            close();
            return;
        }
        MessageBox::critical(this, tr("Error"), tr("Cannot load from:\n%1").arg(shown));
        return;
    }
    // With files missing a requested burn still runs, but exit-if-ok no longer closes the window
    // after it.
    if (result == load_thread::FilesMissing)
        commandLineRequests.exitIfOkRequested = false;
    // A command-line burn follows straight on, with no box even when files were missing.
    if (commandLineRequests.burnRequested) {
        startRequestedBurn();
        return;
    }
    if (result == load_thread::FilesMissing) {
        MessageBox::warning(this, tr("Warning"), tr("Some files were not found"));
    } else {
        MessageBox::information(this, tr("Info"), tr("Successfully loaded from:\n%1").arg(shown));
    }
}
