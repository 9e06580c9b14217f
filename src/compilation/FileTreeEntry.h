#pragma once

#include <QString>
#include <QtGlobal>

class QTreeWidgetItem;

// One record per compilation item except the root, in creation order.
struct FileTreeEntry {
    qint64 id = 0;          // equals the item's identifier column
    qint64 parentId = 0;    // 0 when the parent is the root
    qint32 type = 0;        // 1 folder, 2 file
    QString name;           // source file name, or the name typed for a folder
    qint64 size = 0;        // bytes; 0 for folders
    QTreeWidgetItem *item = nullptr; // the view item; not owned
};

// What a lookup found. Not found: index -1, id 0, item null.
//
// `index` is the record's place in its list's creation order when it was
// found (gaps of removed records counted); only whether it is -1 is
// meaningful once the list has changed.
struct FileTreeEntryMatch {
    qint64 id = 0;
    qint64 index = -1;
    QTreeWidgetItem *item = nullptr;

    bool found() const { return index >= 0; }
};
