#pragma once

#include <QSaveFile>
#include <QString>

namespace platform {

// Commits a QSaveFile only when all `expectedSize` bytes reached the disk.
// Qt reports success when the system takes only part of a write (a full disk,
// a file-size limit), which would silently replace a good file with a cut
// one; here that case discards the new file and keeps the old one.
// On failure `error` (when given) says why.
bool commitComplete(QSaveFile &file, qint64 expectedSize, QString *error = nullptr);

} // namespace platform
