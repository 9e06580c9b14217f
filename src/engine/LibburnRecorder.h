#pragma once

#include "engine/Recorder.h"

namespace engine {

// The numbers n of the optical drives /dev/sr<n> present now.
QList<int> realDriveNumbers();

// A real recorder opened through libburn (held exclusively while open).
std::unique_ptr<Recorder> openLibburnRecorder(int driveNumber, QString &error);

// The disc type code of a libburn media profile (no medium: 14).
int discTypeOfProfile(bool empty, int profile);

} // namespace engine
