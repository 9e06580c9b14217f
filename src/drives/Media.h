#pragma once

#include "engine/DiscEngine.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Disc types as the engine reports them, the speed tables and the probing
// that finds which write speeds a drive really accepts for a medium.
namespace media {

constexpr int kNoMedium = DISCENGINE_DISC_NONE;

// The name of a disc type code ("DVD+RW", "Empty"); empty outside 0 to 22.
QString discTypeName(int code);
// Media the Erase option may be used on.
bool isRewritable(int code);
// A medium a recorder can write on (not read-only, unknown or absent).
bool isWritable(int code);
// Random-writable media without sessions (DVD-RAM, DVD-RW in restricted
// overwrite, DVD+RW, BD-RE): a new image must start at their first sector.
bool isOverwritable(int code);
// Media the test-write option may be used on.
bool isTestWritable(int code);

struct SpeedEntry {
    quint32 speed = 0; // KB/s
    QString label;     // "40.0x"
    bool operator==(const SpeedEntry &other) const { return speed == other.speed; }
};

const QList<SpeedEntry> &cdSpeeds();
const QList<SpeedEntry> &dvdSpeeds();
const QList<SpeedEntry> &bdSpeeds();

// The label of the nominal speed nearest to `speed` within `table` (a tie
// takes the slower one); empty below the first or above the last entry.
QString nearestLabel(const QList<SpeedEntry> &table, quint32 speed);

// Sets the drive's write speed to `requested` and answers the speed it then
// reports, or nothing when either step failed.
using SetAndRead = std::function<std::optional<quint32>(quint32 requested)>;

// Requests each table speed faster than the last answer and keeps the
// distinct answers, labelled by the nearest table speed; with `stopAt` set
// (CD media), stops after the table entry equal to it; only the first
// `entriesTried` entries are requested (all when negative).
QList<SpeedEntry> probeSpeeds(const QList<SpeedEntry> &table, const SetAndRead &setAndRead,
                              std::optional<quint32> stopAt = std::nullopt,
                              qsizetype entriesTried = -1);

// The write-speed list for a medium, by its disc type: probing the right
// table (BD-RE without a track only its first entry), the CD entries up to
// the maximum for an empty drive, nothing for read-only and unknown media.
QList<SpeedEntry> writeSpeedsFor(int discType, int trackFlag, quint32 maximumWriteSpeed,
                                 const SetAndRead &setAndRead);

// "Auto-Select" means the fastest entry found; with none, the drive's own choice.
constexpr quint32 kAutoSpeed = DISCENGINE_SPEED_MAXIMUM;

} // namespace media
