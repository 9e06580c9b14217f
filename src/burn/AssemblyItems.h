#pragma once

// What both assemblies (ISO9660 and UDF) read from a compilation item.

#include "compilation/ItemColumns.h"

#include <QDir>
#include <QTreeWidgetItem>

namespace assembly {

// Image paths are limited like the disc's own paths; "CD" stands for the root.
constexpr int kMaxImagePath = 256;

// An image path as messages show it: without "CD", with the system's separators.
inline QString shownImagePath(const QString &imagePath)
{
    return QDir::toNativeSeparators(imagePath.mid(2));
}

inline bool isFolderItem(const QTreeWidgetItem *item)
{
    return item->text(ColumnType).toInt() == ItemTypeFolder;
}

// The file's source: its folder, "/", its name, without doubled slashes.
inline QString sourcePathOf(const QTreeWidgetItem *item)
{
    QString path = item->text(ColumnPath) + QLatin1Char('/') + item->text(ColumnName);
    path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

} // namespace assembly
