#include "compilation/delitem_thread.h"

#include "compilation/Compilation.h"

#include <QTreeWidgetItem>

delitem_thread::delitem_thread(QObject *parent) : QThread(parent) {}

delitem_thread::~delitem_thread()
{
    wait();
    qDeleteAll(items);
}

void delitem_thread::run()
{
    lastPercent = -1;
    processed = 0;
    entryTotal = fileTreeEntries.size();
    for (QTreeWidgetItem *item : std::as_const(items))
        removeCounting(item);
    items.clear();
    emit delItemFromFileTreeFinished();
}

void delitem_thread::removeCounting(QTreeWidgetItem *item)
{
    for (QTreeWidgetItem *child : item->takeChildren())
        removeCounting(child);
    fileTreeEntries.removeByItem(item);
    delete item;
    ++processed;
    const int percent =
        entryTotal > 0 ? int(100.0 - (100.0 / double(entryTotal)) * double(processed)) : 0;
    if (percent != lastPercent) {
        lastPercent = percent;
        emit setProgressBarProc(percent);
    }
}
