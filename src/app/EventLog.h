#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The event view's lines and the log file written from them when the main
// window closes.
namespace eventlog {

enum Level { Information = 0, Warning = 1, Error = 2 };

// The resource icon of a level; anything but 1 and 2 counts as information.
QString iconPathForLevel(int level);

// "<short local date and time>: <message>"; a "%1" inside the message stays
// as it is.
QString lineText(const QDateTime &time, const QString &message);

// The file's bytes: every line in the local 8-bit encoding, each ending in
// CR LF.
QByteArray fileContents(const QStringList &lines);

// Where the log file goes: "pellandra.log" in the program's folder, and in
// the user's data folder for the program when that one cannot be written.
QStringList candidateLogPaths();

// Writes the lines to the first candidate that can be opened, replacing what
// was there. Returns the path written, or an empty text when none could be
// written; that is not reported anywhere, as the program is closing.
QString writeLogFile(const QStringList &lines, const QStringList &candidates = candidateLogPaths());

} // namespace eventlog
