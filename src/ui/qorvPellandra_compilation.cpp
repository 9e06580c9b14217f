// The main window's compilation editing: adding, removing, creating and
// renaming, and which actions the selection allows.

#include "ui/qorvPellandra.h"

#include "app/EventLog.h"
#include "app/Operations.h"
#include "app/StartupState.h"
#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/ItemColumns.h"
#include "compilation/additem_thread.h"
#include "compilation/delitem_thread.h"
#include "ui/make_newFolder.h"
#include "ui/myTreeWidget.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/wait_form.h"

#include "compilation/ItemReader.h"

#include <QFileInfo>

namespace {

using items::isFile;

// Gives the options passed to the Add Files dialog: DontUseNativeDialog when isWinPE is set,
// otherwise no options at all.
QFileDialog::Options preinstallationOptions()
{
    return isWinPE ? QFileDialog::DontUseNativeDialog : QFileDialog::Options();
}

} // namespace

// Creates both worker threads with this window as their parent and routes their signals to the
// window's slots. The add worker gets the shared item-builder connections plus conflict and finish
// reports; the delete worker reports progress and its finish. startAdd() and delItemFromFileTree()
// use these pointers, so this must run before either is reachable.
void qorvPellandra::createWorkers()
{
    addItemThread = new additem_thread(this);
    connectItemBuilder(addItemThread);
    connect(addItemThread, &additem_thread::hasConflict, this, &qorvPellandra::hasConflict);
    connect(addItemThread, &additem_thread::additemToFileTreeFinished, this,
            &qorvPellandra::additemToFileTreeFinished);

    delItemThread = new delitem_thread(this);
    connect(delItemThread, &delitem_thread::delItemFromFileTreeFinished, this,
            &qorvPellandra::delItemFromFileTreeFinished);
    connect(delItemThread, &delitem_thread::setProgressBarProc, this,
            &qorvPellandra::setProgressBarProc_waitForm);
}

// Connects the four signals any ItemBuildingThread emits. The path being added goes to the wait
// form's text line, bar visibility and value go to the wait form, and log lines go to the log
// view. It takes the base type, so any ItemBuildingThread can be wired the same way.
void qorvPellandra::connectItemBuilder(ItemBuildingThread *worker)
{
    connect(worker, &ItemBuildingThread::addingItem, this, &qorvPellandra::addingItem);
    connect(worker, &ItemBuildingThread::setProgressBarVisible, this,
            &qorvPellandra::setProgressBarVisible_waitForm);
    connect(worker, &ItemBuildingThread::setProgressBarProc, this,
            &qorvPellandra::setProgressBarProc_waitForm);
    connect(worker, &ItemBuildingThread::writeIntoLogView, this, &qorvPellandra::writeIntoLogView);
}

QTreeWidgetItem *qorvPellandra::rootItem() const
{
    return view->rootItem();
}

// Picks the folder that new items go into. With nothing current it is the root; for a file that
// has a parent it is that parent; otherwise it is the current item itself. For example, with file
// "a.txt" inside folder "docs" current, the result is "docs".
QTreeWidgetItem *qorvPellandra::currentTargetFolder() const
{
    QTreeWidgetItem *current = view->currentItem();
    if (!current)
        return rootItem();
    if (isFile(current) && current->parent())
        return current->parent();
    return current;
}

// Records the operation so startScan() and the delete path can see that something is running, then
// shows the wait form with Cancel available. It hands the paths and target to the add thread and
// starts it. additemToFileTreeFinished() later attaches the results and puts currentOperation back
// to idle.
void qorvPellandra::startAdd(int operation, const QStringList &paths, QTreeWidgetItem *target)
{
    currentOperation = operation;
    setTitles_waitForm(tr("Adding items to the File Tree"), QString());
    waitForm_->prepare(true);
    waitForm_->show();
    addItemThread->prepare(paths, target);
    addItemThread->start(QThread::InheritPriority);
}

void qorvPellandra::addFileToTree()
{
    const QStringList files =
        FileDialog::getOpenFileNames(this, tr("Add Files"), lastUsedDirectory, tr("All files (*)"),
                                     preinstallationOptions());
    // A cancelled dialog returns an empty list, so nothing starts.
    if (files.isEmpty())
        return;
    // The next Add Files dialog opens in the directory of the first chosen file.
    lastUsedDirectory = QFileInfo(files.first()).path();
    startAdd(OperationAddFiles, files, currentTargetFolder());
}

void qorvPellandra::addFolderToTree()
{
    // With no current item the root is made current, so the new folder lands at the root.
    if (!view->currentItem())
        view->setCurrentItem(rootItem());
    QString folder;
    // Under isWinPE the call passes a caption as an extra argument. Elsewhere the non-native
    // dialog is used and symlinks are kept unresolved.
    if (isWinPE) {
        folder = FileDialog::getExistingDirectory(this, tr("Add Folder"), lastUsedDirectory,
                                                  QFileDialog::ShowDirsOnly, tr("Add Folder"));
    } else {
        folder = FileDialog::getExistingDirectory(
            this, tr("Add Folder"), lastUsedDirectory,
            QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks
                | QFileDialog::DontUseNativeDialog);
    }
    if (folder.isEmpty())
        return;
    // path() gives the parent of the chosen folder, so choosing "/home/u/music" makes the next
    // dialog open in "/home/u".
    lastUsedDirectory = QFileInfo(folder).path();
    startAdd(OperationAddFolder, {folder}, currentTargetFolder());
}

void qorvPellandra::addFolderToTree_fromCommandPrompt()
{
    // std::exchange takes the queued command-line paths and leaves the list empty, so a later call
    // cannot add them again. These paths always go into the root.
    const QStringList paths = std::exchange(commandLineRequests.addItems, {});
    startAdd(OperationAddDropped, paths, rootItem());
}

void qorvPellandra::hasItemsToCopy(QTreeWidgetItem *target)
{
    // The paths are taken out of the view the same way; the target is the item the drop landed on.
    const QStringList paths = std::exchange(view->droppedPaths, {});
    startAdd(OperationAddDropped, paths, target);
}

void qorvPellandra::addingItem(QString path)
{
    waitForm_->textLabel()->setText(path);
}

// With checkBox_3 checked the conflict is only logged as a warning, with no dialog. Otherwise a
// modal error box is shown. In both cases the add thread is then asked to stop.
void qorvPellandra::hasConflict(QString name)
{
    if (ui.checkBox_3->isChecked()) {
        writeIntoLogView(eventlog::Warning,
                         tr("Cannot copy: %1\nA item with the name you specified already exists. "
                            "Copying will be cancelled")
                             .arg(name));
    } else {
        MessageBox::critical(this, tr("Conflict"),
                             tr("Cannot copy: %1\nA item with the name you specified already "
                                "exists.\nCopying will be cancelled.")
                                 .arg(name));
    }
    addItemThread->requestStop();
}

// allowClose must be set before close(), because wait_form::closeEvent ignores every close while
// it is false and then resets it.
void qorvPellandra::closeWaitForm()
{
    waitForm_->allowClose = true;
    waitForm_->close();
}

// Ends any item-building operation. When attach is true and items came back, they go under target
// and totals are refreshed. In every case the wait form closes, the operation returns to idle and
// the action states are recomputed.
void qorvPellandra::finishItemBuilding(QTreeWidgetItem *target,
                                       const QList<QTreeWidgetItem *> &items, bool attach)
{
    if (attach && !items.isEmpty()) {
        // The builder sorted the new items; only a level that held others
        // needs sorting again.
        const bool joinsOthers = target->childCount() > 0;
        target->addChildren(items);
        if (joinsOthers)
            sortChildrenOf(view, target);
        refreshTotals();
    }
    closeWaitForm();
    currentOperation = OperationIdle;
    itemSelectionChanged();
}

void qorvPellandra::additemToFileTreeFinished(QTreeWidgetItem *target)
{
    // When the command line asked for a burn, it starts here, once the added items are in the
    // tree.
    finishItemBuilding(target, addItemThread->takeNewTopLevelItems(), true);
    if (commandLineRequests.burnRequested)
        startRequestedBurn();
}

// Removes items in one of two modes. While a collection is being loaded, the whole tree is cleared
// without asking and OperationLoadCollection is kept, so the finish slot can start the load.
// Otherwise the selection is removed after the user confirms; an empty selection or a No answer
// does nothing.
void qorvPellandra::delItemFromFileTree()
{
    const bool clearingForLoad = currentOperation == OperationLoadCollection;
    QList<QTreeWidgetItem *> selected;
    if (clearingForLoad) {
        selected = {rootItem()};
    } else {
        selected = view->selectedItems();
        if (selected.isEmpty())
            return;
        // The wording depends only on whether the first selected item is the root.
        const QString question = selected.first() == rootItem()
            ? tr("Are you sure you want to clear the File Tree?")
            : tr("Are you sure you want to remove the selected items\nfrom the File Tree?");
        if (MessageBox::question(this, tr("Deleting"), question) == QMessageBox::No)
            return;
        currentOperation = OperationRemove;
    }

    setTitles_waitForm(tr("Deleting items from the File Tree"), QString());
    // Deletion offers no Cancel button.
    waitForm_->prepare(false);
    waitForm_->setProgressBarVisible();
    waitForm_->show();

    QList<QTreeWidgetItem *> detached;
    // Clearing takes every child of the root and leaves the root itself in place. Otherwise each
    // selected item that has a parent is taken out of it; an item with no parent is skipped.
    if (selected.first() == rootItem()) {
        detached = rootItem()->takeChildren();
    } else {
        // An item inside another selected one is detached from its own parent;
        // both leave the view and each is destroyed once.
        for (QTreeWidgetItem *item : std::as_const(selected)) {
            if (QTreeWidgetItem *parent = item->parent())
                detached.append(parent->takeChild(parent->indexOfChild(item)));
        }
    }
    // The detached items are already out of the view when the thread starts on them.
    delItemThread->prepare(detached);
    delItemThread->start(QThread::InheritPriority);
}

// Closes the form and makes the root current if nothing stays selected. When the tree is now
// empty, the left-out sources are reset. A collection load goes on to startLoad() and leaves
// currentOperation untouched; any other removal returns to idle and updates the totals label.
void qorvPellandra::delItemFromFileTreeFinished()
{
    closeWaitForm();
    if (view->selectedItems().isEmpty())
        view->setCurrentItem(rootItem());
    else
        itemSelectionChanged();
    // What was left out belonged to the items now gone.
    if (rootItem()->childCount() == 0)
        resetLeftOutSources();
    if (currentOperation == OperationLoadCollection) {
        startLoad();
        return;
    }
    currentOperation = OperationIdle;
    updateTotals(totalsLabel_); // the meter followed the items as they were attached
}

// Chooses the mode from the sender: only renameFolderAction renames, and any other sender creates
// a folder. Because the target comes from currentTargetFolder(), renaming with a file selected
// renames the folder that holds it.
void qorvPellandra::makeNewFolder()
{
    const auto *action = qobject_cast<QAction *>(sender());
    const make_newFolder::Mode mode = action && action == renameFolderAction
        ? make_newFolder::Rename
        : make_newFolder::Create;
    QTreeWidgetItem *target = currentTargetFolder();
    if (mode == make_newFolder::Rename && target == rootItem())
        return; // the root has no name of its own to change

    make_newFolder dialog(this, mode, target);
    if (dialog.exec() == QDialog::Accepted) {
        const QString name = dialog.typedName();
        const QDateTime now = QDateTime::currentDateTime();
        if (mode == make_newFolder::Create) {
            // A new folder gets a fresh id and the current time in milliseconds. It is recorded in
            // fileTreeEntries with its parent's id, read from the target's ColumnId text, and a
            // size of 0, then attached under the target.
            CompilationItem::Data created;
            created.type = ItemTypeFolder;
            created.id = takeNextItemId();
            created.name = name;
            created.modifiedMsecs = now.toMSecsSinceEpoch();
            auto *folder = new CompilationItem(created);
            fileTreeEntries.append({created.id, target->text(ColumnId).toLongLong(), ItemTypeFolder,
                                    name, 0, folder});
            target->addChild(folder);
            refreshTotals();
        } else if (auto *folder = dynamic_cast<CompilationItem *>(target);
                   folder && fileTreeEntries.renameByItem(folder, name)) {
            folder->rename(name, now);
            updateDiscMeter(); // names take room in the folder records
            refreshNameMarks();
        }
        // The whole compilation is sorted again after any accepted dialog.
        sortCompilation(view);
    }
    // The action states are recomputed even when the dialog is cancelled.
    itemSelectionChanged();
}

// Enables the actions that fit the selection. With nothing selected, the root is made current and
// no action is changed. With several items, adding and renaming are off while delete and save are
// on. With one item, rename needs a non-root folder, and delete and save are off only for a root
// with no children.
void qorvPellandra::itemSelectionChanged()
{
    const QList<QTreeWidgetItem *> selected = view->selectedItems();
    QTreeWidgetItem *root = rootItem();
    if (selected.isEmpty()) {
        if (root)
            view->setCurrentItem(root);
    } else if (selected.size() > 1) {
        addFileAction->setEnabled(false);
        addFolderAction->setEnabled(false);
        renameFolderAction->setEnabled(false);
        deleteAction->setEnabled(true);
        saveCollectionAction->setEnabled(true);
    } else {
        QTreeWidgetItem *item = selected.first();
        const bool isRoot = item == root;
        const bool removable = !isRoot || item->childCount() > 0;
        addFileAction->setEnabled(true);
        addFolderAction->setEnabled(true);
        renameFolderAction->setEnabled(!isRoot && !isFile(item));
        deleteAction->setEnabled(removable);
        saveCollectionAction->setEnabled(removable);
    }
    // The view's background is updated on every selection change.
    view->updateBackground();
}
