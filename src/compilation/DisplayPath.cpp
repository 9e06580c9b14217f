#include "compilation/DisplayPath.h"

#include <QDir>

QString displayPath(const QString &path)
{
    // The label is 281 pixels wide; at about 7.5 pixels a character that is
    // 37 characters, with six more allowed before cutting is worth it.
    constexpr int budget = int(281 / 7.5);
    QString shown = path;
    if (shown.size() > budget + 6)
        shown = path.left(3) + QStringLiteral("...") + path.right(budget + 6);
    return QDir::toNativeSeparators(shown);
}
