#pragma once

#include <QString>

// Where the manual "Pellandra.pdf" is opened from: the current folder first,
// as a shell opening a bare file name would, then the program's folder. In
// the preinstallation environment only the program's folder counts. Empty
// when neither holds it.
QString manualPath(const QString &currentDir, const QString &programDir, bool winPE);
