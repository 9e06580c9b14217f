/*
 * Commits a QSaveFile only after a flush and a size check, and reports any failure through an
 * optional error string.
 */
#include "platform/SafeWrite.h"

#include <QCoreApplication>

namespace platform {

bool commitComplete(QSaveFile &file, qint64 expectedSize, QString *error)
{
    // If 1000 bytes were expected and 600 are on disk, this fails with "only 600 of 1000 bytes
    // could be written".
    if (!file.flush() || file.size() != expectedSize) {
        if (error)
            *error = QCoreApplication::translate("SafeWrite",
                                                 "only %1 of %2 bytes could be written")
                         .arg(file.size())
                         .arg(expectedSize);
        file.cancelWriting();
        file.commit(); // discards the partial copy
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace platform
