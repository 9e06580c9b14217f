#pragma once

// The one typed way to read a compilation item, for the save worker, the
// view, the assembly and the dialogs alike: its kind, name, source and time.
// Items built from files and collections carry their data (CompilationItem);
// the root is a plain item whose kind is in its type column.

#include "compilation/CompilationItem.h"
#include "compilation/ItemColumns.h"

#include <QTreeWidgetItem>

#include <optional>

namespace items {

inline ItemType kindOf(const QTreeWidgetItem *item)
{
    if (const auto *compilationItem = dynamic_cast<const CompilationItem *>(item))
        return ItemType(compilationItem->itemData().type);
    return ItemType(item->text(ColumnType).toInt());
}

inline bool isFolder(const QTreeWidgetItem *item)
{
    return item && kindOf(item) == ItemTypeFolder;
}

inline bool isFile(const QTreeWidgetItem *item)
{
    return item && kindOf(item) == ItemTypeFile;
}

// The name on the disc (the shown name). Compilation items answer it
// without a QVariant: the assembly asks once per file.
inline QString nameOf(const QTreeWidgetItem *item)
{
    if (item->type() == CompilationItem::Type)
        return static_cast<const CompilationItem *>(item)->columnText(ColumnName);
    return item->text(ColumnName);
}

// The folder holding a file's source.
inline QString sourceDirOf(const QTreeWidgetItem *item)
{
    if (item->type() == CompilationItem::Type)
        return static_cast<const CompilationItem *>(item)->itemData().sourceDir;
    return item->text(ColumnPath);
}

// The file's source: its folder, "/", its name, without doubled slashes.
inline QString sourcePathOf(const QTreeWidgetItem *item)
{
    QString path = sourceDirOf(item) + QLatin1Char('/') + nameOf(item);
    if (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

// Seconds since 1970: the source's modification time for an added file or
// folder, the creation time for one made in the program; nothing for the root.
inline std::optional<qint64> modifiedSecondsOf(const QTreeWidgetItem *item)
{
    if (const auto *compilationItem = dynamic_cast<const CompilationItem *>(item))
        return compilationItem->itemData().modifiedMsecs / 1000;
    return std::nullopt;
}

} // namespace items
