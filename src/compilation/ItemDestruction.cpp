/*
 * Deletes detached items depth-first. Each item's children are taken and destroyed, and the
 * callback runs, before the item itself is deleted.
 */
#include "compilation/ItemDestruction.h"

#include <QTreeWidgetItem>

void destroyItems(const QList<QTreeWidgetItem *> &items,
                  const std::function<void(QTreeWidgetItem *)> &beforeDelete)
{
    for (QTreeWidgetItem *item : items) {
        destroyItems(item->takeChildren(), beforeDelete);
        beforeDelete(item);
        delete item;
    }
}
