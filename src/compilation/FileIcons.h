#pragma once

#include <QIcon>
#include <QString>

// Icons of compilation items, looked up on the interface thread only (the
// platform's icon lookup is not safe elsewhere) and cached: one folder icon,
// one icon per file-name extension. Off the interface thread they answer an
// empty icon.
namespace fileicons {

QIcon folderIcon();
QIcon iconForFileName(const QString &fileName);

} // namespace fileicons
