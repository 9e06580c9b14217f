#pragma once

#include <QString>

namespace platform {

// Opens a document with the desktop's handler for its type. The result is
// not reported: a missing handler leaves nothing useful to tell.
void openDocument(const QString &path);

} // namespace platform
