#pragma once

#include <QList>
#include <functional>

class QTreeWidgetItem;

// Destroys detached items with their subtrees, children before their
// parents, calling `beforeDelete` for every item just before it goes (to
// drop its record or count progress).
void destroyItems(const QList<QTreeWidgetItem *> &items,
                  const std::function<void(QTreeWidgetItem *)> &beforeDelete);
