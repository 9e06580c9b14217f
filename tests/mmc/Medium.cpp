/*
 * Maps each medium kind to its description-file name and profile number, and sorts kinds by how
 * they can be written. It also supplies default capacities and speeds. From a MediumState's track
 * list it works out where the next write must start and how much room is left. The state is saved
 * as a text file of key/value lines and read back whole, so one process can carry on from what
 * another recorded.
 */
#include "Medium.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace mmc {
namespace {

struct KindRow {
    MediumKind kind;
    const char *name;
    uint16_t profile;
};

// One row per kind; the three lookups below scan it in order and fall back to "none", 0 or false
// when no row matches.
const KindRow kKinds[] = {
    {MediumKind::None, "none", 0x0000},
    {MediumKind::CdRom, "CD-ROM", 0x0008},
    {MediumKind::CdR, "CD-R", 0x0009},
    {MediumKind::CdRw, "CD-RW", 0x000A},
    {MediumKind::DvdRom, "DVD-ROM", 0x0010},
    {MediumKind::DvdR, "DVD-R", 0x0011},
    {MediumKind::DvdRwRestricted, "DVD-RW-RO", 0x0013},
    {MediumKind::DvdRwSequential, "DVD-RW", 0x0014},
    {MediumKind::DvdPlusRw, "DVD+RW", 0x001A},
    {MediumKind::DvdPlusR, "DVD+R", 0x001B},
    {MediumKind::BdR, "BD-R", 0x0041},
    {MediumKind::BdRe, "BD-RE", 0x0043},
};

} // namespace

// Matches exactly and case-sensitively, so "DVD-RW" is the sequential kind and "DVD-RW-RO" the
// restricted one; `kind` is written only on a match.
bool mediumKindFromName(const std::string &name, MediumKind &kind)
{
    for (const KindRow &row : kKinds)
        if (name == row.name) {
            kind = row.kind;
            return true;
        }
    return false;
}

const char *mediumKindName(MediumKind kind)
{
    for (const KindRow &row : kKinds)
        if (row.kind == kind)
            return row.name;
    return "none";
}

uint16_t profileOf(MediumKind kind)
{
    for (const KindRow &row : kKinds)
        if (row.kind == kind)
            return row.profile;
    return 0;
}

bool isCd(MediumKind kind)
{
    return kind == MediumKind::CdRom || kind == MediumKind::CdR || kind == MediumKind::CdRw;
}

bool isBd(MediumKind kind) { return kind == MediumKind::BdR || kind == MediumKind::BdRe; }

bool isReadOnly(MediumKind kind) { return kind == MediumKind::CdRom || kind == MediumKind::DvdRom; }

bool isRewritable(MediumKind kind)
{
    return kind == MediumKind::CdRw || kind == MediumKind::DvdRwSequential ||
           kind == MediumKind::DvdRwRestricted;
}

bool isOverwritable(MediumKind kind)
{
    return kind == MediumKind::DvdPlusRw || kind == MediumKind::BdRe ||
           kind == MediumKind::DvdRwRestricted;
}

bool isFormattable(MediumKind kind)
{
    return kind == MediumKind::DvdPlusRw || kind == MediumKind::BdRe ||
           kind == MediumKind::DvdRwSequential || kind == MediumKind::DvdRwRestricted;
}

int64_t defaultCapacity(MediumKind kind)
{
    if (isCd(kind))
        return 359847; // 80 minutes
    if (isBd(kind))
        return 12219392; // 25 GB single layer
    if (kind == MediumKind::None)
        return 0;
    return 2295104; // 4.7 GB single layer
}

std::vector<int> defaultSpeeds(MediumKind kind)
{
    if (isCd(kind))
        return {8467, 7056, 5645, 4234, 1764, 706}; // 48x 40x 32x 24x 10x 4x
    if (isBd(kind))
        return {26970, 17980, 8990}; // 6x 4x 2x
    if (kind == MediumKind::None)
        return {};
    return {22160, 11080, 5540, 3324}; // 16x 8x 4x 2.4x
}

// Like recordedEnd and nextWritable, this reads only the last track, so the list must be in
// recording order with non-decreasing session numbers.
int MediumState::sessions() const { return tracks.empty() ? 0 : tracks.back().session; }

int64_t MediumState::recordedEnd() const
{
    return tracks.empty() ? 0 : tracks.back().start + tracks.back().size;
}

int64_t MediumState::nextWritable() const
{
    if (tracks.empty())
        return 0;
    const int64_t end = recordedEnd();
    // An unfinished track continues right after its last recorded sector.
    if (trackOpen())
        return end;
    if (isCd(kind)) {
        // A closed session is followed by its lead-out and the next lead-in;
        // a new track in an open session by its pre-gap.
        if (lastSessionOpen())
            return end + 150;
        // Example: a track ending at 1000 in the first closed session gives 12400; once more
        // sessions are closed the gap is 6900, giving 7900.
        return end + (closedSessions == 1 ? 11400 : 6900);
    }
    const int64_t block = isBd(kind) ? 32 : 16; // tracks start on an ECC block
    // Rounds up to the block: a DVD track ending at 1000 gives 1008, a BD one 1024.
    return (end + block - 1) / block * block;
}

int64_t MediumState::freeSectors() const
{
    if (finalized)
        return 0;
    // Counts from where the next write would start, so the gaps above are not free; the result is
    // clamped at zero when that start lies past capacity.
    const int64_t left = capacity - nextWritable();
    return left > 0 ? left : 0;
}

bool MediumState::load(const std::string &path)
{
    std::ifstream in(path);
    if (!in)
        return false;
    // Parses into a fresh local state and copies it over *this only at the end. A missing file, an
    // unknown key or an unknown kind name therefore returns false and leaves the current state
    // unchanged. Absent keys keep their defaults, and an empty file gives a default state and
    // true.
    MediumState loaded;
    std::string key;
    // Tokens are separated by white space: a key, then its values; flags are read as the 0 or 1
    // that save writes.
    while (in >> key) {
        if (key == "kind") {
            std::string name;
            in >> name;
            if (!mediumKindFromName(name, loaded.kind))
                return false;
        } else if (key == "capacity") {
            in >> loaded.capacity;
        } else if (key == "formatted") {
            in >> loaded.formatted;
        } else if (key == "fast_blanked") {
            in >> loaded.fastBlanked;
        } else if (key == "finalized") {
            in >> loaded.finalized;
        } else if (key == "removed") {
            in >> loaded.removed;
        } else if (key == "closed_sessions") {
            in >> loaded.closedSessions;
        } else if (key == "track") {
            // Each track line appends one track in file order: start, size, session, closed.
            Track t;
            in >> t.start >> t.size >> t.session >> t.closed;
            loaded.tracks.push_back(t);
        } else {
            return false;
        }
    }
    *this = loaded;
    return true;
}

bool MediumState::save(const std::string &path) const
{
    std::ostringstream out;
    out << "kind " << mediumKindName(kind) << "\ncapacity " << capacity << "\nformatted "
        << formatted << "\nfast_blanked " << fastBlanked << "\nfinalized " << finalized
        << "\nremoved " << removed << "\nclosed_sessions " << closedSessions << '\n';
    for (const Track &t : tracks)
        out << "track " << t.start << ' ' << t.size << ' ' << t.session << ' ' << t.closed << '\n';
    // The whole text is built first, written to path + ".new" and then renamed over path, so a
    // reader of path finds either the previous state or the complete new one.
    const std::string temporary = path + ".new";
    {
        // The inner scope closes this file before the rename.
        std::ofstream file(temporary, std::ios::trunc);
        if (!(file << out.str()))
            return false;
    }
    // True only when the rename succeeds.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace mmc
