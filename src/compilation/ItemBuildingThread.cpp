/*
 * Provides the bookkeeping shared by item-building workers. A run calls beginBuilding(), then
 * place() for each item it builds, then finishBuilding(). finishBuilding() either sorts the new
 * top-level items and hands the pending records to fileTreeEntries, or, after a stop, destroys
 * what was built with a progress countdown and resets nextItemId to its value at the start.
 * report() limits how often progress messages go out, and leaveOut() logs sources that were
 * skipped.
 */
#include "compilation/ItemBuildingThread.h"

#include <QDir>

#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/DisplayPath.h"
#include "compilation/ItemDestruction.h"

namespace {
// Refreshing the progress window's message line more often only costs time.
constexpr qint64 kReportIntervalMs = 50;
} // namespace

ItemBuildingThread::ItemBuildingThread(QObject *parent) : QThread(parent)
{
    // Completion signals carry the target item across threads.
    qRegisterMetaType<QTreeWidgetItem *>("QTreeWidgetItem*");
}

ItemBuildingThread::~ItemBuildingThread()
{
    // The stop request comes before wait() so that a running build ends before the list it fills
    // is deleted. Items that no completion slot took are deleted with it.
    requestStop();
    wait();
    qDeleteAll(newTopLevelItems);
}

QList<QTreeWidgetItem *> ItemBuildingThread::takeNewTopLevelItems()
{
    // Hands over the list and leaves it empty, so neither the destructor nor the next
    // beginBuilding() deletes items the caller now owns.
    return std::exchange(newTopLevelItems, {});
}

void ItemBuildingThread::setTarget(QTreeWidgetItem *targetItem)
{
    stopRequested = false;
    m_target = targetItem;
    // With no target, records at the target's level get parent identifier 0.
    targetId = targetItem ? targetItem->text(ColumnId).toLongLong() : 0;
}

void ItemBuildingThread::beginBuilding()
{
    qDeleteAll(newTopLevelItems);
    newTopLevelItems.clear();
    pendingRecords.clear();
    // Saved so undo() and discardBuilt() can give back every identifier this run took.
    idAtStart = nextItemId;
    // An invalid timer makes reportDue() true, so the first path of a run is always shown.
    sinceReport.invalidate();
}

qint64 ItemBuildingThread::parentIdOf(const CompilationItem *parent) const
{
    return parent ? parent->id() : targetId;
}

void ItemBuildingThread::place(CompilationItem *item, CompilationItem *parent,
                               const QString &upperName)
{
    const CompilationItem::Data &data = item->itemData();
    pendingRecords.append(FileTreeEntry{data.id, parentIdOf(parent), data.type, data.name,
                                        data.size, item},
                          upperName);
    // Each placed item uses exactly one identifier and adds exactly one pending record.
    ++nextItemId;
    if (parent)
        parent->addChild(item);
    else
        newTopLevelItems.append(item);
}

void ItemBuildingThread::finishBuilding()
{
    if (stopRequested)
        undo();
    else {
        sortBuiltItems(newTopLevelItems);
        fileTreeEntries.appendAll(std::move(pendingRecords));
    }
}

void ItemBuildingThread::undo()
{
    emit setProgressBarVisible();
    // There is one pending record per placed item, and destroyItems() calls the callback once per
    // item, so the countdown reaches its end as the last item goes.
    progress.start(pendingRecords.size());
    destroyItems(std::exchange(newTopLevelItems, {}), [this](QTreeWidgetItem *) {
        if (const auto percent = progress.step())
            emit setProgressBarProc(*percent);
    });
    pendingRecords.clear();
    // For example, if the run started at 100 and placed 5 items, the next identifier is 100 again.
    nextItemId = idAtStart;
}

void ItemBuildingThread::discardBuilt()
{
    destroyItems(std::exchange(newTopLevelItems, {}), [](QTreeWidgetItem *) {});
    pendingRecords.clear();
    nextItemId = idAtStart;
}

bool ItemBuildingThread::reportDue() const
{
    // The timer is invalid, or 50 ms or more have passed. At 30 ms nothing is shown.
    return !sinceReport.isValid() || sinceReport.elapsed() >= kReportIntervalMs;
}

void ItemBuildingThread::report(const QString &path, bool always)
{
    if (!always && !reportDue())
        return;
    emit addingItem(displayPath(path));
    // The timer restarts only after a message is sent, so skipped calls do not push the next
    // report back.
    sinceReport.restart();
}

void ItemBuildingThread::leaveOut(const QString &path, const QString &reason)
{
    countLeftOutSource();
    emit writeIntoLogView(2, tr("Left out %1: %2").arg(QDir::toNativeSeparators(path), reason));
}
