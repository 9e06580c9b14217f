#pragma once

#include "engine/Discovery.h"
#include "engine/VirtualDriveConfig.h"
#include "engine/VirtualRecorder.h"

#include <QStringList>

// Process-wide state behind the DiscEngine_* operations.
namespace engine {

struct EngineState {
    bool started = false;
    bool libburnReady = false;
    QString libburnProblem;                  // why libburn could not start, if it could not
    QList<VirtualDriveSpec> virtualDrives;
    QList<VirtualDriveState> virtualState;   // beside virtualDrives, one each
    QStringList startupWarnings;             // not yet shown to the user
    // The virtual recorder last opened for a job (not a probe), -1 for none;
    // its "BuildImage" failure injection applies to the next image build.
    int jobVirtualRecorder = -1;
};

EngineState &state();

// Reads the virtual-recorder file again and forgets what the recorders went
// through (an ejected disc, written sessions, a chosen speed), so that each
// test case starts from the recorders as described. No handle may be open.
void reloadVirtualRecorders();


// Writes `text` into an engine message buffer, cut to fit and
// zero-terminated. Null buffers and sizes below 1 are ignored.
void writeMessage(char *message, int messageSize, const QString &text);

} // namespace engine
