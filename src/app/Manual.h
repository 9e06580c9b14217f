#pragma once

#include <QString>

// Where the manual "Pellandra.pdf" is opened from: the current folder first,
// as a shell opening a bare file name would, then the program's folder, then
// where an installation puts documentation (../share/doc/pellandra beside
// the program's folder). In the preinstallation environment the current
// folder does not count. Empty when none holds it.
QString manualPath(const QString &currentDir, const QString &programDir, bool winPE);
