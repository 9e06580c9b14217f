#pragma once

// Turning what libburn queued during a drive operation into a reason a
// person can act on.

#include <QString>
#include <QStringList>

namespace engine {

// Every message libburn queued since the last call, oldest first, and the
// most serious of them.
struct LibraryMessages {
    QStringList all;
    QString worst;
};
LibraryMessages takeLibraryMessages();

// The drive's own reason among `messages` (the first one carrying SCSI sense
// codes, "[3 0C 00]", or a busy drive), in plain words with the next step,
// followed by libburn's text with the codes; empty when no message has one.
QString driveReason(const QStringList &messages);

// The reason of a failed drive operation: the drive's own when it gave one,
// else libburn's most serious message, else `fallback`.
QString failureReason(const LibraryMessages &messages, const QString &fallback);

} // namespace engine
