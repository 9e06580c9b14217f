/*
 * Tries up to three folders in a fixed order and returns the first path where the manual is a
 * regular file, cleaned so that the "../" of the installed location is resolved.
 */
#include "app/Manual.h"

#include <QDir>
#include <QFileInfo>

QString manualPath(const QString &currentDir, const QString &programDir, bool winPE)
{
    const QString name = QStringLiteral("Pellandra.pdf");
    QStringList folders;
    if (!winPE)
        folders << currentDir;
    folders << programDir << QDir(programDir).filePath(QStringLiteral("../share/doc/pellandra"));
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return QString();
}
