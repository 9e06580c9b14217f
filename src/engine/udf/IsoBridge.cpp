/*
 * Builds the ISO 9660 and Joliet side of the bridge volume. assignIsoNames gives each ISO child
 * one identifier per tree, kept unique through a per-tree comparison key. isoChildren orders
 * children by those identifiers. walkRecords lays out one directory's records, and the same walk
 * both sizes the extent (isoDirectoryBytes) and writes it (writeIsoDirectory), so size and
 * contents always agree. Path tables are sized and written over one folder list, and the volume
 * descriptors point at them; names must exist before sizing, and the isoBlock, isoBytes and
 * isoNumber fields must be set before anything is written.
 */
#include "engine/udf/IsoBridge.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

namespace udf {
namespace {

// Joliet identifiers are held to this many UTF-16 units; a file gives two of them to ";1".
constexpr std::size_t kJolietMaxUnits = 64;

// A both-byte-order field: little-endian value, then the same value big-endian, four bytes in all.
void putBoth16(std::uint8_t *at, std::uint16_t value)
{
    putU16(at, value);
    putU16BigEndian(at + 2, value);
}

void putU32BigEndian(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t(value >> (24 - 8 * i));
}

// Eight bytes: little-endian copy first, big-endian copy at +4.
void putBoth32(std::uint8_t *at, std::uint32_t value)
{
    putU32(at, value);
    putU32BigEndian(at + 4, value);
}

// Year is stored as years since 1900, clamped to one byte; the offset is in 15-minute steps as a
// signed byte, so 120 minutes stores 8 and -60 stores 0xFC.
void putIsoDate7(std::uint8_t *at, const Timestamp &time)
{
    at[0] = std::uint8_t(std::clamp(time.year - 1900, 0, 255));
    at[1] = std::uint8_t(time.month);
    at[2] = std::uint8_t(time.day);
    at[3] = std::uint8_t(time.hour);
    at[4] = std::uint8_t(time.minute);
    at[5] = std::uint8_t(time.second);
    at[6] = std::uint8_t(std::int8_t(time.offsetMinutes / 15));
}

void putIsoDate17(std::uint8_t *at, const Timestamp &time)
{
    // Sixteen digits plus the terminating NUL fit in the buffer; only the digits are copied, the
    // year clamp keeps it at four digits.
    char text[20];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%02d", std::clamp(time.year, 0, 9999),
                  time.month, time.day, time.hour, time.minute, time.second, time.centiseconds);
    std::memcpy(at, text, 16);
    at[16] = std::uint8_t(std::int8_t(time.offsetMinutes / 15));
}

void putUnsetDate17(std::uint8_t *at)
{
    // An unset date is sixteen '0' characters and a zero offset.
    std::memset(at, '0', 16);
    at[16] = 0;
}

void fillSpaces(std::uint8_t *at, std::size_t length, bool ucs2)
{
    // In UCS-2 each space is the byte pair 0x00 0x20, so even bytes get 0.
    for (std::size_t i = 0; i < length; ++i)
        at[i] = (ucs2 && i % 2 == 0) ? 0 : ' ';
}

// Each UTF-16 unit becomes one character: lower case is raised, capitals, digits and '_' kept,
// anything else '_'. "a-b" gives "A_B", and a surrogate pair gives two underscores.
std::string dCharacters(std::u16string_view text, std::size_t max)
{
    std::string out;
    for (char16_t unit : text) {
        if (out.size() == max)
            break;
        if (unit >= u'a' && unit <= u'z')
            out.push_back(char(unit - u'a' + 'A'));
        else if ((unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') || unit == u'_')
            out.push_back(char(unit));
        else
            out.push_back('_');
    }
    return out;
}

// Each UTF-16 unit becomes two bytes, high byte first.
std::string bigEndianUnits(std::u16string_view text)
{
    std::string out;
    for (char16_t unit : text) {
        out.push_back(char(unit >> 8));
        out.push_back(char(unit & 0xFF));
    }
    return out;
}

// The file's extension (with its dot) when it has one worth keeping.
std::size_t extensionStart(std::u16string_view name, bool directory)
{
    // Directories, names with no dot and names whose only dot leads (".profile") get name.size(),
    // meaning no extension.
    const std::size_t dot = name.rfind(u'.');
    return (directory || dot == std::u16string_view::npos || dot == 0) ? name.size() : dot;
}

std::string primaryName(const Node &node, int attempt)
{
    const std::u16string_view name = node.name;
    const std::size_t dot = extensionStart(name, node.directory);
    // The base is cut to 8 d-characters. "report-final.docx" gives base "REPORT_F" and extension
    // "DOC", so "REPORT_F.DOC;1".
    std::string base = dCharacters(name.substr(0, dot), 8);
    // Appending, not `"~" + ...`: GCC 12 sees overlapping copies in the
    // inlined operator+ and warns in optimised builds.
    if (base.empty())
        base.assign(1, '_');
    // The suffix replaces the tail of the base so it stays at 8 characters: attempt 3 keeps
    // "REPORT" and gives "REPORT~3.DOC;1".
    if (attempt > 0) {
        std::string suffix(1, '~');
        suffix += std::to_string(attempt);
        base = base.substr(0, 8 - std::min<std::size_t>(suffix.size(), 8)) + suffix;
    }
    if (node.directory)
        return base;
    // A name ending in a dot keeps an empty extension, as does a file without one: both end in
    // ".;1".
    const std::string extension =
        dot < name.size() ? dCharacters(name.substr(dot + 1), 3) : std::string();
    return base + "." + extension + ";1";
}

std::string jolietName(const Node &node, int attempt)
{
    std::u16string name = node.name;
    // Control units and the listed characters are replaced by '_'.
    for (char16_t &unit : name)
        if (unit < 0x20 || std::u16string_view(u"*/:;?\\").find(unit) != std::u16string_view::npos)
            unit = u'_';
    const std::size_t limit = node.directory ? kJolietMaxUnits : kJolietMaxUnits - 2;
    std::size_t dot = extensionStart(name, node.directory);
    // An extension longer than 16 units, counting its dot, is treated as part of the base so
    // truncation can shorten it.
    if (name.size() - dot > 16)
        dot = name.size();
    std::u16string extension = name.substr(dot);
    std::u16string base = name.substr(0, dot);
    std::u16string suffix;
    if (attempt > 0) {
        suffix.assign(1, u'~');
        suffix += QString::number(attempt).toStdU16String();
    }
    // Room is what the base may keep: a 100-unit file name ending ".txt", attempt 0, has 62 - 4 =
    // 58 units of base, giving 58 + 4 + 2 = 64 units.
    const std::size_t room = limit - extension.size() - suffix.size();
    if (base.size() > room)
        base.resize(room);
    // Truncation may have split a surrogate pair; its high half is dropped.
    if (!base.empty() && base.back() >= 0xD800 && base.back() <= 0xDBFF)
        base.pop_back();
    std::u16string whole = base + suffix + extension;
    if (!node.directory)
        whole += u";1";
    return bigEndianUnits(whole);
}

std::string uniquenessKey(const std::string &identifier, int tree)
{
    // Primary identifiers are already upper case and compare byte for byte.
    if (tree == kPrimary)
        return identifier;
    std::u16string units;
    // An ASCII name (most are) folds by lower-casing A to Z, as
    // toCaseFolded() would, without the trip through QString.
    std::string ascii;
    ascii.reserve(identifier.size() / 2);
    // Joliet identifiers are big-endian unit pairs; each pair is rebuilt into one unit, so
    // "Readme.txt;1" and "README.TXT;1" both key as "readme.txt;1" and collide.
    for (std::size_t i = 0; i + 1 < identifier.size(); i += 2) {
        const auto unit =
            char16_t((std::uint8_t(identifier[i]) << 8) | std::uint8_t(identifier[i + 1]));
        units.push_back(unit);
        if (unit < 0x80)
            ascii.push_back(char(unit >= u'A' && unit <= u'Z' ? unit + 32 : unit));
    }
    // Equal lengths mean every unit was below 0x80 and the lower-cased ASCII copy is the whole
    // key; otherwise the units are case-folded and the key is their UTF-8 form.
    if (ascii.size() == units.size())
        return ascii;
    return QString::fromStdU16String(units).toCaseFolded().toStdString();
}

// Every sector number in records and path tables goes through this mapping from a partition block.
std::uint32_t sectorOf(std::uint32_t partitionBlock)
{
    return 257 + partitionBlock;
}

std::size_t recordLength(std::size_t identifierLength)
{
    // 33 fixed bytes, the identifier, and a pad byte when the identifier's length is even, keeping
    // records even-sized: "REPORT~3.DOC;1" is 14 bytes, giving 48.
    return 33 + identifierLength + (identifierLength % 2 == 0 ? 1 : 0);
}

// One directory record before encoding; flags is 2 for directory records and 0x80 on each section
// of a file but its last.
struct Record {
    std::string identifier;
    std::uint32_t sector;
    std::uint32_t length;
    std::uint8_t flags;
    Timestamp time;
};

// Calls `visit` with every record of `folder`'s directory extent and the
// offset it goes to; returns the extent's size in whole sectors.
template<typename Visit>
std::uint32_t walkRecords(const Node &folder, int tree, const Timestamp &volumeTime, Visit &&visit)
{
    std::uint32_t offset = 0;
    auto place = [&](const Record &record) {
        const std::size_t length = recordLength(record.identifier.size());
        // A record may not straddle a sector, so one that would is moved to the next sector's
        // start, leaving the gap as is.
        if (offset % kBlock + length > kBlock)
            offset = (offset / kBlock + 1) * kBlock;
        visit(offset, record);
        offset += std::uint32_t(length);
    };
    // The root is its own parent, so its ".." record points at itself.
    const Node &parent = folder.parent ? *folder.parent : folder;
    place({std::string(1, '\0'), sectorOf(folder.isoBlock[tree]), folder.isoBytes[tree], 2, volumeTime});
    place({std::string(1, '\1'), sectorOf(parent.isoBlock[tree]), parent.isoBytes[tree], 2, volumeTime});
    for (const Node *child : isoChildren(folder, tree)) {
        if (child->directory) {
            place({child->isoName[tree], sectorOf(child->isoBlock[tree]), child->isoBytes[tree], 2,
                   volumeTime});
            continue;
        }
        const Timestamp modified = Timestamp::fromUnix(child->modified);
        std::uint64_t left = child->size;
        // An empty file gets sector 0 and length 0; the do-while still gives it one record.
        std::uint32_t sector = child->size ? sectorOf(child->dataBlock) : 0;
        do {
            // A file larger than kIsoMaxSection gets several records under one identifier; a file
            // of kIsoMaxSection + 10 bytes gets a flagged record of kIsoMaxSection bytes and then
            // one of 10.
            const std::uint64_t length = std::min(left, kIsoMaxSection);
            left -= length;
            place({child->isoName[tree], sector, std::uint32_t(length),
                   std::uint8_t(left ? 0x80 : 0), modified});
            // Sections are contiguous, each starting kIsoMaxSection / kBlock sectors after the
            // last.
            sector += std::uint32_t(kIsoMaxSection / kBlock);
        } while (left > 0);
    }
    // The extent is rounded up to whole sectors.
    return std::uint32_t(blocksFor(offset) * kBlock);
}

void putRecord(std::uint8_t *at, const Record &record)
{
    const std::size_t length = recordLength(record.identifier.size());
    at[0] = std::uint8_t(length);
    putBoth32(at + 2, record.sector);
    putBoth32(at + 10, record.length);
    putIsoDate7(at + 18, record.time);
    at[25] = record.flags;
    putBoth16(at + 28, 1);
    at[32] = std::uint8_t(record.identifier.size());
    std::memcpy(at + 33, record.identifier.data(), record.identifier.size());
}

void putRootRecord(std::uint8_t *at, const Node &root, int tree, const Timestamp &time)
{
    putRecord(at, {std::string(1, '\0'), sectorOf(root.isoBlock[tree]), root.isoBytes[tree], 2, time});
}

void putVolumeDescriptor(std::uint8_t *at, const IsoVolumeFacts &facts, int tree)
{
    const bool ucs2 = tree == kJoliet;
    // Type 1 is the primary descriptor, type 2 the supplementary one used for Joliet.
    at[0] = ucs2 ? 2 : 1;
    std::memcpy(at + 1, "CD001", 5);
    at[6] = 1;
    fillSpaces(at + 8, 32, ucs2);
    fillSpaces(at + 40, 32, ucs2);
    // The Joliet volume identifier keeps 16 units, 32 bytes, the same room as 32 d-characters in
    // the primary.
    const std::string volumeId = ucs2 ? bigEndianUnits(std::u16string_view(facts.label).substr(0, 16))
                                      : dCharacters(facts.label, 32);
    std::memcpy(at + 40, volumeId.data(), volumeId.size());
    putBoth32(at + 80, facts.totalSectors);
    // The escape sequence that marks the supplementary descriptor as Joliet.
    if (ucs2)
        std::memcpy(at + 88, "%/E", 3);
    putBoth16(at + 120, 1);
    putBoth16(at + 124, 1);
    putBoth16(at + 128, std::uint16_t(kBlock));
    putBoth32(at + 132, facts.pathTableBytes[tree]);
    // The L table sector, little-endian, is at tree * 2 and the M table sector, big-endian, at
    // tree * 2 + 1.
    putU32(at + 140, facts.pathTableSector[tree * 2]);
    putU32BigEndian(at + 148, facts.pathTableSector[tree * 2 + 1]);
    putRootRecord(at + 156, *facts.root, tree, facts.time);
    // Spaces are written first, so the application identifier written next sits inside a
    // blank-padded field.
    fillSpaces(at + 190, 623, ucs2); // set, publisher, preparer, application, file identifiers
    const std::string application = ucs2 ? bigEndianUnits(u"PELLANDRA") : std::string("PELLANDRA");
    std::memcpy(at + 574, application.data(), application.size());
    // Creation and modification dates are the volume time; expiration and effective dates are left
    // unset.
    putIsoDate17(at + 813, facts.time);
    putIsoDate17(at + 830, facts.time);
    putUnsetDate17(at + 847);
    putUnsetDate17(at + 864);
    at[881] = 1;
}

} // namespace

void assignIsoNames(Node &folder, int tree)
{
    // Holds uniqueness keys, not identifiers, so Joliet names differing only in case collide.
    std::set<std::string> taken;
    // Per plain name, the first numbered attempt not yet tried: a folder of
    // 40,000 "IMG_2023…" files shares one plain short name, and retrying
    // "~1", "~2", … from the start for each file would be quadratic. Names
    // are only ever added, so every attempt below the counter is still taken
    // and the result is the same as trying from 1.
    std::unordered_map<std::string, int> nextAttempt;
    for (const auto &child : folder.children) {
        // Children left out of the ISO trees keep no identifier for this tree.
        if (!child->inIso)
            continue;
        auto nameFor = [&](int attempt) {
            return tree == kPrimary ? primaryName(*child, attempt) : jolietName(*child, attempt);
        };
        std::string identifier = nameFor(0);
        const std::string plainKey = uniquenessKey(identifier, tree);
        // The plain name is tried first. With three files all giving "IMG_2023.JPG;1", the first
        // keeps it, the second takes ~1 and leaves the counter at 2, and the third starts at ~2.
        if (!taken.insert(plainKey).second) {
            int &attempt = nextAttempt.try_emplace(plainKey, 1).first->second;
            for (;; ++attempt) {
                identifier = nameFor(attempt);
                if (taken.insert(uniquenessKey(identifier, tree)).second)
                    break;
            }
            // The counter moves past the attempt just used.
            ++attempt;
        }
        child->isoName[tree] = std::move(identifier);
    }
}

std::vector<const Node *> isoChildren(const Node &folder, int tree)
{
    std::vector<const Node *> children;
    for (const auto &child : folder.children)
        if (child->inIso)
            children.push_back(child.get());
    // Joliet identifiers are big-endian unit pairs, so byte order matches UTF-16 unit order.
    std::sort(children.begin(), children.end(), [tree](const Node *a, const Node *b) {
        return a->isoName[tree] < b->isoName[tree];
    });
    return children;
}

std::uint32_t isoDirectoryBytes(const Node &folder, int tree)
{
    // Sizing walks with a visitor that writes nothing, so the timestamp passed does not matter.
    return walkRecords(folder, tree, Timestamp(), [](std::uint32_t, const Record &) {});
}

void writeIsoDirectory(std::uint8_t *out, const Node &folder, int tree, const Timestamp &volumeTime)
{
    walkRecords(folder, tree, volumeTime,
                [out](std::uint32_t offset, const Record &record) { putRecord(out + offset, record); });
}

std::uint32_t pathTableBytes(const std::vector<const Node *> &folders, int tree)
{
    std::uint32_t bytes = 0;
    for (const Node *folder : folders) {
        // The root counts as a one-byte identifier; each entry is 8 bytes plus its identifier,
        // padded to even: "DOCS" takes 12 bytes and the root 10.
        const std::size_t length = folder->parent ? folder->isoName[tree].size() : 1;
        bytes += std::uint32_t(8 + length + length % 2);
    }
    return bytes;
}

void writePathTable(std::uint8_t *out, const std::vector<const Node *> &folders, int tree,
                    bool bigEndian)
{
    for (const Node *folder : folders) {
        // Entries follow the list's order; a parent is referred to by its isoNumber, which must be
        // numbered in the same order. The root names itself as parent.
        const std::string identifier = folder->parent ? folder->isoName[tree] : std::string(1, '\0');
        const Node &parent = folder->parent ? *folder->parent : *folder;
        out[0] = std::uint8_t(identifier.size());
        out[1] = 0;
        if (bigEndian) {
            putU32BigEndian(out + 2, sectorOf(folder->isoBlock[tree]));
            putU16BigEndian(out + 6, parent.isoNumber[tree]);
        } else {
            putU32(out + 2, sectorOf(folder->isoBlock[tree]));
            putU16(out + 6, parent.isoNumber[tree]);
        }
        std::memcpy(out + 8, identifier.data(), identifier.size());
        // Advances by the same amount pathTableBytes counts for each entry.
        out += 8 + identifier.size() + identifier.size() % 2;
    }
}

void writeIsoVolumeDescriptors(std::uint8_t *out, const IsoVolumeFacts &facts)
{
    putVolumeDescriptor(out, facts, kPrimary);
    putVolumeDescriptor(out + kBlock, facts, kJoliet);
    // The terminator follows in the third sector, type 255.
    std::uint8_t *terminator = out + 2 * kBlock;
    terminator[0] = 255;
    std::memcpy(terminator + 1, "CD001", 5);
    terminator[6] = 1;
}

} // namespace udf
