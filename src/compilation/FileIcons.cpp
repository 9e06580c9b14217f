/*
 * Hands out icons for folders and for file names, but only on the interface thread, and answers
 * empty icons elsewhere. The folder icon is made once; file icons are cached by lower-cased
 * extension in a hash that is never cleared. An icon comes from the theme through the extension's
 * MIME type, falling back to the generic file icon.
 */
#include "compilation/FileIcons.h"

#include <QCoreApplication>
#include <QFileIconProvider>
#include <QHash>
#include <QMimeDatabase>
#include <QThread>

namespace fileicons {
namespace {

bool onInterfaceThread()
{
    return QCoreApplication::instance()
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // No dot, or a dot only at the start, means no extension: "Report.PDF" gives "pdf", while
    // ".bashrc" and "a." give an empty string.
    return dot <= 0 ? QString() : fileName.mid(dot + 1).toLower();
}

} // namespace

QIcon folderIcon()
{
    if (!onInterfaceThread())
        return QIcon();
    static const QIcon icon = QFileIconProvider().icon(QFileIconProvider::Folder);
    return icon;
}

QIcon iconForFileName(const QString &fileName)
{
    if (!onInterfaceThread())
        return QIcon();
    // Reached only after the thread check, so only the interface thread ever touches it and it
    // needs no lock.
    static QHash<QString, QIcon> byExtension;
    const QString extension = extensionOf(fileName);
    const auto cached = byExtension.constFind(extension);
    if (cached != byExtension.constEnd())
        return *cached;

    static const QIcon genericFile = QFileIconProvider().icon(QFileIconProvider::File);
    QIcon icon = genericFile;
    if (!extension.isEmpty()) {
        // The made-up name "x.<extension>" lets MatchExtension judge by the extension alone,
        // without reading any file.
        const QMimeType mime = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension,
                                                               QMimeDatabase::MatchExtension);
        icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName(), genericFile));
    }
    // An empty extension is cached too, so every name without an extension is served the generic
    // icon from the hash.
    byExtension.insert(extension, icon);
    return icon;
}

} // namespace fileicons
