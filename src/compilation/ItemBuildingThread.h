#pragma once

#include "compilation/CountdownProgress.h"
#include "compilation/FileTreeEntryList.h"

#include <QElapsedTimer>
#include <QList>
#include <QThread>

#include <atomic>

class CompilationItem;
class QTreeWidgetItem;

// A worker that builds compilation items away from the view: detached items
// for the target's level and their records, which join the compilation only
// when the run ends without being stopped. A stopped run destroys what it
// built, counting down in the progress window, and gives the identifiers
// back. The interface thread attaches the items in its completion slot.
class ItemBuildingThread : public QThread {
    Q_OBJECT
public:
    explicit ItemBuildingThread(QObject *parent = nullptr);
    ~ItemBuildingThread() override;

    void requestStop() { stopRequested = true; }
    bool wasStopped() const { return stopRequested; }
    QTreeWidgetItem *target() const { return m_target; }
    // Built for the target's level, attached by the completion slot.
    QList<QTreeWidgetItem *> takeNewTopLevelItems();

signals:
    void addingItem(QString path);
    void setProgressBarVisible();
    void setProgressBarProc(int percent);
    void writeIntoLogView(int level, QString text);

protected:
    // Interface thread, while idle. The stop flag is cleared here rather
    // than when the run starts, so that a Cancel pressed the moment the
    // progress window appears is not lost.
    void setTarget(QTreeWidgetItem *targetItem);
    // At the start of run().
    void beginBuilding();
    // Gives `item` its record (below `parent`, or the target's level when
    // null), takes its identifier and places it.
    void place(CompilationItem *item, CompilationItem *parent, const QString &upperName);
    qint64 parentIdOf(const CompilationItem *parent) const;
    // Ends the run: the records join the compilation, or a stopped run is undone.
    void finishBuilding();
    // Destroys everything built, without progress (a run that failed).
    void discardBuilt();
    // Shows a path in the progress window, at most every few dozen
    // milliseconds unless `always`.
    void report(const QString &path, bool always = false);
    // Logs a source that cannot join the compilation, with its reason, and
    // counts it among the sources left out.
    void leaveOut(const QString &path, const QString &reason);
    // Whether report() would show something now.
    bool reportDue() const;

    std::atomic<bool> stopRequested{false};
    FileTreeEntryList pendingRecords;

private:
    void undo();

    QTreeWidgetItem *m_target = nullptr;
    qint64 targetId = 0;
    QList<QTreeWidgetItem *> newTopLevelItems;
    qint64 idAtStart = 0;
    CountdownProgress progress;
    QElapsedTimer sinceReport;
};
