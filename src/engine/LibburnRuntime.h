#pragma once

#include <QString>

namespace engine {

// Starts libisofs and libburn once for the process: file names in UTF-8
// whatever the locale, one message queue for both libraries (drained by the
// engine, never printed), no signal handlers of libburn's own in a Qt
// program, and image building that stops on the first unreadable source.
// Returns an empty text on success, otherwise what went wrong.
QString startLibburn();

} // namespace engine
