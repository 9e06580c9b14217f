#pragma once

#include <QString>

namespace platform {

// Every system this program runs on belongs to the NT-like family that the
// rest of the code treats as the ordinary one; only a foreign family would
// change the default transport.
bool isNtFamily();

// The Preinstallation-Environment marker: a non-zero DWORD "WinPE" under the
// key "Software\Vornel Technologies". A missing key, a missing value or a
// value of another type mean an ordinary environment.
bool preinstallationEnvironmentMarked();

inline const char *kWinPEKeyPath = "Software\\Vornel Technologies";
inline const char *kWinPEValueName = "WinPE";

} // namespace platform
