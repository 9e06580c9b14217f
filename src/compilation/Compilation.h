#pragma once

#include "compilation/FileTreeEntryList.h"

#include <QDateTime>
#include <QList>
#include <QString>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// The process-wide compilation data beside the view's items. Only one long
// operation at a time touches them (see FileTreeEntryList).
extern FileTreeEntryList fileTreeEntries;
// The identifier the next folder or file item takes. Starts at 1, never
// reset: identifiers are not reused within a run, except that a cancelled add
// puts it back to where that add began.
extern qint64 nextItemId;
// The sum of all records' sizes, as of the last updateTotals().
extern qint64 compilationTotalSize;

// Sources the user asked for that could not join the compilation (missing,
// unreadable, pipes and devices, undecodable names), counted since the
// compilation was last empty: a burn that succeeds without them says so, and
// an unattended one ends with its own exit status. Any thread may count.
int leftOutSources();
void countLeftOutSource();
void resetLeftOutSources();

// Takes the next identifier.
qint64 takeNextItemId();

// Leaves the process-wide records to the end of the process instead of
// freeing them one by one (see qorvPellandra::leaveCompilationToExit).
void leaveRecordsToExit();

// findEntry on the process-wide list (type -1 matches any kind).
FileTreeEntryMatch findEntry(const QString &name, qint32 type, qint64 parentId, bool remove);

struct CompilationTotals {
    qint64 folders = 0;
    qint64 files = 0;
    qint64 bytes = 0;
};
CompilationTotals countTotals(const FileTreeEntryList &entries);
// "Total Folders: 1  Files: 2  Size: 2.93 KB (3,000 bytes)"
QString totalsLine(const CompilationTotals &totals);
// The line the totals label shows before the first recount.
QString initialTotalsLine();
// Recounts the process-wide list, stores compilationTotalSize and shows the
// totals line in `label` (when given).
void updateTotals(QLabel *label);

// Sorts the whole view once on the sort-key column (folders first, then by
// upper-cased name) and leaves sorting off, so the view never re-sorts by
// itself.
void sortCompilation(QTreeWidget *view);
// Sorts detached items built away from the view (all CompilationItems), and
// each one's children below it, in the order sortCompilation() gives: new
// items then join a sorted view without sorting it again. From
// kSortBuiltOnTwoThreadsFrom items on (all levels counted), the folders are
// shared out between the calling thread and one more.
void sortBuiltItems(QList<QTreeWidgetItem *> &items);
constexpr qsizetype kSortBuiltOnTwoThreadsFrom = 4096;
// Sorts the children of `parent` alone, in the same order; for a level where
// sorted new items joined others.
void sortChildrenOf(QTreeWidget *view, QTreeWidgetItem *parent);

// A date as the view shows it: the system's short date-and-time format.
QString itemDateText(const QDateTime &time);

// "Root of the File Tree (label)"
QString rootItemText(const QString &label);
// Fills the root item's columns after the first scan: type and identifier 0,
// path "//Root", the set-up time, expanded, current and focused.
void setUpRootItem(QTreeWidget *view, QTreeWidgetItem *root, const QString &label,
                   const QDateTime &now);
