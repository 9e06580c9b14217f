#pragma once

// What the rest of the program may know about recorders beyond the
// DiscEngine_* calls: which recorders a transport reaches, their device
// names, and the warnings the engine gathered while starting. Together with
// DiscEngine.h, the only engine header used outside src/engine.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace engine {

// One recorder: a real drive /dev/sr<index> or the virtual recorder at
// position `index` of the recorder file.
struct RecorderId {
    enum class Kind { Real, Virtual } kind = Kind::Real;
    int index = 0;
    bool operator==(const RecorderId &) const = default;
};

// Recorders reachable through a transport (DiscEngineTransport), in a
// stable order: real drives by number, then virtual recorders by position.
// Interface or engine thread.
QList<RecorderId> recordersForTransport(int transport);
// "CdRom<n>": n is the real drive's number, or 1000 + the virtual recorder's
// position; the name DiscEngine_CdvdVadiduGrabber_CreateEx opens.
QString deviceNameOf(const RecorderId &id);
std::optional<RecorderId> recorderNamed(const QString &deviceName);

// Warnings gathered while starting (a malformed virtual-recorder file, a
// library that would not start), handed over once for the event view.
QStringList takeStartupWarnings();

} // namespace engine
