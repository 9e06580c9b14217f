/*
 * Destroys detached tree items off the interface thread, removing each item's record and reporting
 * percentages, then signals completion.
 */
#include "compilation/delitem_thread.h"

#include "compilation/Compilation.h"
#include "compilation/ItemDestruction.h"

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
    // Exchanging leaves items empty, so the destructor's qDeleteAll cannot free these items a
    // second time.
    destroyItems(std::exchange(items, {}), [this](QTreeWidgetItem *item) {
        fileTreeEntries.removeByItem(item);
        if (const auto percent = progress.step())
            emit setProgressBarProc(*percent);
    });
    emit delItemFromFileTreeFinished();
}
