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
    progress.start(fileTreeEntries.size());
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
    if (const auto percent = progress.step())
        emit setProgressBarProc(*percent);
}
