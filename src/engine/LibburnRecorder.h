#pragma once

#include "engine/Recorder.h"
#include "engine/VirtualRecorder.h"

namespace engine {

// The numbers n of the optical drives /dev/sr<n> present now.
QList<int> realDriveNumbers();

// A real recorder opened through libburn (held exclusively while open).
std::unique_ptr<Recorder> openLibburnRecorder(int driveNumber, bool probe, QString &error);

// A virtual recorder whose image file is written through libburn's own
// write path (a "stdio:" pseudo-drive); its medium is the one described.
std::unique_ptr<VirtualRecorder> openStdioRecorder(VirtualDriveSpec &spec, VirtualDriveState &state,
                                            QString &error);

// The disc type code of a libburn media profile (DISCENGINE_DISC_NONE: no medium).
int discTypeOfProfile(bool empty, int profile);

} // namespace engine
