#pragma once
// What is in an emulated recorder: the kind of disc and its recording state.
// The state outlives the process that wrote it (a burn by one program, a
// table of contents read by the next), so it is kept beside the image file.

#include <cstdint>
#include <string>
#include <vector>

namespace mmc {

enum class MediumKind {
    None, CdRom, CdR, CdRw, DvdRom, DvdR, DvdRwSequential, DvdRwRestricted,
    DvdPlusR, DvdPlusRw, BdR, BdRe
};

bool mediumKindFromName(const std::string &name, MediumKind &kind);
const char *mediumKindName(MediumKind kind);
uint16_t profileOf(MediumKind kind);
bool isCd(MediumKind kind);
bool isBd(MediumKind kind);
bool isReadOnly(MediumKind kind);
bool isRewritable(MediumKind kind); // CD-RW and DVD-RW: blanked by BLANK
// Written anywhere once formatted (DVD+RW, BD-RE, restricted overwrite DVD-RW).
bool isOverwritable(MediumKind kind);
bool isFormattable(MediumKind kind);
// Sectors of a disc of this kind when the description names none.
int64_t defaultCapacity(MediumKind kind);
// Write speeds in kB/s offered for this kind when the description names none.
std::vector<int> defaultSpeeds(MediumKind kind);

struct Track {
    int64_t start = 0;
    int64_t size = 0; // sectors recorded
    int session = 1;
    bool closed = false;
};

struct MediumState {
    MediumKind kind = MediumKind::None;
    int64_t capacity = 0;        // sectors
    bool formatted = false;      // DVD+RW, BD-RE
    bool fastBlanked = false;    // DVD-RW after a minimal blank: only DAO is offered
    bool finalized = false;      // closed: nothing more can be appended
    bool removed = false;        // taken out in the middle of a write
    int closedSessions = 0;
    std::vector<Track> tracks;

    bool blank() const { return tracks.empty(); }
    bool lastSessionOpen() const { return !tracks.empty() && tracks.back().session > closedSessions; }
    bool trackOpen() const { return !tracks.empty() && !tracks.back().closed; }
    int sessions() const;           // recorded sessions, an open one included
    int64_t recordedEnd() const;    // one past the last recorded sector
    int64_t nextWritable() const;   // where a sequential write must start
    int64_t freeSectors() const;

    // Reads the state saved at `path`; false when there is none.
    bool load(const std::string &path);
    bool save(const std::string &path) const;
};

} // namespace mmc
