#include "compilation/Compilation.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "compilation/CompilationItem.h"
#include "compilation/ItemColumns.h"
#include "compilation/SizeText.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

FileTreeEntryList fileTreeEntries;
qint64 nextItemId = 1;
qint64 compilationTotalSize = 0;

namespace {
QString trCompilation(const char *text)
{
    return QCoreApplication::translate("qorvPellandraClass", text);
}
} // namespace

namespace {
std::atomic<int> leftOutCount{0};
}

int leftOutSources()
{
    return leftOutCount;
}

void countLeftOutSource()
{
    ++leftOutCount;
}

void resetLeftOutSources()
{
    leftOutCount = 0;
}

qint64 takeNextItemId()
{
    return nextItemId++;
}

void leaveRecordsToExit()
{
    // Never destroyed, so the records stay reachable: leak checkers do not
    // count them.
    static auto *left = new QList<FileTreeEntryList *>;
    left->append(new FileTreeEntryList(std::move(fileTreeEntries)));
}

FileTreeEntryMatch findEntry(const QString &name, qint32 type, qint64 parentId, bool remove)
{
    return fileTreeEntries.findEntry(name, type, parentId, remove);
}

CompilationTotals countTotals(const FileTreeEntryList &entries)
{
    CompilationTotals totals;
    totals.folders = entries.folderCount();
    totals.files = entries.fileCount();
    totals.bytes = entries.byteCount();
    return totals;
}

QString totalsLine(const CompilationTotals &totals)
{
    return trCompilation("Total Folders: %1  Files: %2  Size: %3 (%4 bytes)")
        .arg(totals.folders)
        .arg(totals.files)
        .arg(formatSizeText(totals.bytes),
             groupThousands(QString::number(totals.bytes), QStringLiteral(",")));
}

QString initialTotalsLine()
{
    return trCompilation("Total Folders: 0  Files: 0  Size: 0 MB (0 bytes)");
}

void updateTotals(QLabel *label)
{
    const CompilationTotals totals = countTotals(fileTreeEntries);
    compilationTotalSize = totals.bytes;
    if (label)
        label->setText(totalsLine(totals));
}

void sortCompilation(QTreeWidget *view)
{
    view->setSortingEnabled(true);
    view->sortItems(ColumnSortKey, Qt::AscendingOrder);
    view->setSortingEnabled(false);
}

namespace {

// One list of built items to sort: the top level (no parent) or the children
// of one folder, taken out of it.
struct BuiltLevel {
    QTreeWidgetItem *parent = nullptr;
    QList<QTreeWidgetItem *> items;
};

void sortLevel(QList<QTreeWidgetItem *> &items, const QCollator &collator)
{
    // Collation keys are made once per name and compared as bytes: a
    // locale-aware comparison converts both names each time, and sorting a
    // folder compares each name a dozen times.
    struct Keyed {
        QTreeWidgetItem *item;
        ItemType type;
        QString upperName;
        QCollatorSortKey key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(items.size()));
    for (QTreeWidgetItem *item : std::as_const(items)) {
        const CompilationItem::Data &data = static_cast<CompilationItem *>(item)->itemData();
        QString upperName = upperCasedName(data.name);
        QCollatorSortKey key = collator.sortKey(upperName);
        keyed.push_back({item, data.type, std::move(upperName), std::move(key)});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.type != b.type)
            return a.type < b.type;
        return a.upperName != b.upperName && a.key.compare(b.key) < 0;
    });
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i] = keyed[size_t(i)].item;
}

void sortLevels(std::vector<BuiltLevel>::iterator first, std::vector<BuiltLevel>::iterator last)
{
    // A default-made collator sorts as QCollator::defaultSortKey() does,
    // without that function's copy of each name and its per-thread lookup.
    const QCollator collator;
    for (; first != last; ++first)
        sortLevel(first->items, collator);
}

} // namespace

void sortBuiltItems(QList<QTreeWidgetItem *> &items)
{
    // Every folder's children are taken out first, on this thread alone
    // (taking children walks the items below them); the levels are then
    // independent of each other and sorted apart, and put back at the end.
    std::vector<BuiltLevel> levels;
    levels.push_back({nullptr, std::move(items)});
    qsizetype total = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        const QList<QTreeWidgetItem *> level = levels[i].items; // shared: levels grows below
        total += level.size();
        for (QTreeWidgetItem *item : level)
            if (item->childCount() > 0)
                levels.push_back({item, item->takeChildren()});
    }
    auto split = levels.end();
    // Making the keys takes most of the time (a third of a second for a
    // million items), while the other core has nothing left to do once the
    // folders are listed: a large add shares the levels out between two
    // threads, half of the items each.
    if (total >= kSortBuiltOnTwoThreadsFrom) {
        qsizetype counted = 0;
        split = levels.begin();
        while (split != levels.end() && counted < total / 2)
            counted += (split++)->items.size();
    }
    std::thread helper;
    if (split != levels.end()) {
        try {
            helper = std::thread(sortLevels, split, levels.end());
        } catch (const std::system_error &) {
            split = levels.end(); // no thread to be had: all on this one
        }
    }
    sortLevels(levels.begin(), split);
    if (helper.joinable())
        helper.join();
    for (auto level = levels.rbegin(); level != levels.rend(); ++level)
        if (level->parent)
            level->parent->addChildren(level->items);
    items = std::move(levels.front().items);
}

void sortChildrenOf(QTreeWidget *view, QTreeWidgetItem *parent)
{
    // The items compare on the view's sort column.
    view->header()->setSortIndicator(ColumnSortKey, Qt::AscendingOrder);
    parent->sortChildren(ColumnSortKey, Qt::AscendingOrder);
}

QString itemDateText(const QDateTime &time)
{
    return QLocale::system().toString(time, QLocale::ShortFormat);
}

QString rootItemText(const QString &label)
{
    return QCoreApplication::translate("myTreeWidgetClass", "Root of the File Tree (%1)").arg(label);
}

void setUpRootItem(QTreeWidget *view, QTreeWidgetItem *root, const QString &label,
                   const QDateTime &now)
{
    root->setData(ColumnSize, Qt::TextAlignmentRole, int(Qt::AlignRight));
    root->setText(ColumnType, QStringLiteral("0"));
    root->setText(ColumnId, QStringLiteral("0"));
    root->setText(ColumnPath, QStringLiteral("//Root"));
    root->setText(ColumnBytes, QStringLiteral("0"));
    root->setText(ColumnSortKey, QStringLiteral("0"));
    root->setText(ColumnDate, itemDateText(now));
    root->setExpanded(true);
    view->setCurrentItem(root);
    view->setFocus();
    root->setText(ColumnName, rootItemText(label));
}
