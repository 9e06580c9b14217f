#pragma once

// Runs build/pellandra unattended the way a script would, and reads what it
// wrote back with readers we did not write (xorriso, 7-Zip).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace programrun {

struct Outcome {
    bool finished = false;
    int exitCode = -1;
    QString log;    // the log file the run left
    QString errors; // standard error
};

inline QString binary()
{
    return qEnvironmentVariable("PELLANDRA_BINARY");
}

inline QString logPath()
{
    return QFileInfo(binary()).absolutePath() + QStringLiteral("/pellandra.log");
}

// An environment of the test's own: settings and data below `home`, no
// display, every question answered, and the C locale, so that names beyond
// ASCII must reach the disc whatever the locale says.
inline QProcessEnvironment environment(const QString &home, const QString &drives)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("PELLANDRA_AUTO_ANSWER"), QStringLiteral("yes"));
    env.insert(QStringLiteral("PELLANDRA_SHUTDOWN_COMMAND"), QStringLiteral("true"));
    env.insert(QStringLiteral("PELLANDRA_VIRTUAL_DRIVES"), drives);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return env;
}

inline Outcome finish(QProcess &process, int timeoutMs = 120000)
{
    Outcome outcome;
    outcome.finished = process.waitForFinished(timeoutMs);
    if (!outcome.finished) {
        process.kill();
        process.waitForFinished();
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errors = QString::fromLocal8Bit(process.readAllStandardError());
    QFile log(logPath());
    if (log.open(QIODevice::ReadOnly))
        outcome.log = QString::fromLocal8Bit(log.readAll());
    return outcome;
}

inline Outcome run(const QStringList &arguments, const QProcessEnvironment &env,
                   const QString &workingDirectory = QString())
{
    QFile::remove(logPath());
    QProcess process;
    process.setProcessEnvironment(env);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(binary(), arguments);
    return finish(process);
}

// Extracts a written image into `out`: xorriso for ISO9660 (Rock Ridge
// names), 7-Zip's UDF reader for UDF. True when the reader succeeded.
inline bool extract(const QString &image, const QString &out, bool udf)
{
    QProcess reader;
    if (udf)
        reader.start(QStringLiteral("7zz"), {"x", "-y", "-tudf", "-o" + out, image});
    else
        reader.start(QStringLiteral("xorriso"),
                     {"-osirrox", "on", "-indev", image, "-extract", "/", out});
    return reader.waitForFinished(120000) && reader.exitStatus() == QProcess::NormalExit
        && reader.exitCode() == 0;
}

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace programrun
