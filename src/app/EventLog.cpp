#include "app/EventLog.h"

#include "platform/SafeWrite.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QSaveFile>
#include <QStandardPaths>

namespace eventlog {

QString iconPathForLevel(int level)
{
    switch (level) {
    case Warning: return QStringLiteral(":/qorvPellandra/Resources/warning.png");
    case Error: return QStringLiteral(":/qorvPellandra/Resources/error.png");
    default: return QStringLiteral(":/qorvPellandra/Resources/information.png");
    }
}

QString lineText(const QDateTime &time, const QString &message)
{
    return QStringLiteral("%1: %2").arg(QLocale::system().toString(time, QLocale::ShortFormat),
                                        message);
}

QByteArray fileContents(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += QStringLiteral("%1\r\n").arg(line).toLocal8Bit();
    return bytes;
}

QStringList candidateLogPaths()
{
    const QString name = QStringLiteral("pellandra.log");
    // An installed program (in a "bin" folder of a prefix) never writes into
    // its own folder, not even as root, who could write /usr/bin.
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList paths;
    if (programDir.dirName() != QLatin1String("bin"))
        paths.append(programDir.filePath(name));
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!dataDir.isEmpty())
        paths.append(QDir(dataDir).filePath(name));
    return paths;
}

QString writeLogFile(const QStringList &lines, const QStringList &candidates)
{
    const QByteArray contents = fileContents(lines);
    for (const QString &path : candidates) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Written whole or not at all, so that a full disk never leaves half a
        // log in place of the last good one.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(contents);
        if (platform::commitComplete(file, contents.size()))
            return path;
    }
    return QString();
}

} // namespace eventlog
