#include "compilation/DiscEstimate.h"

#include "compilation/ItemColumns.h"
#include "compilation/SizeText.h"

#include <QCoreApplication>

#include <algorithm>
#include <unordered_map>

namespace {

constexpr qint64 kSector = 2048;

qint64 sectorsFor(qint64 bytes)
{
    return (bytes + kSector - 1) / kSector;
}

// Folder records are laid one after another, none across a sector's end.
struct RecordPacker {
    qint64 offset = 0;
    void add(qint64 length)
    {
        if (offset % kSector + length > kSector)
            offset = (offset / kSector + 1) * kSector;
        offset += length;
    }
    qint64 sectors() const { return sectorsFor(offset); }
};

qint64 even(qint64 length)
{
    return length + length % 2;
}

// What one folder holds in each structure that lists its children.
struct Folder {
    RecordPacker primary, joliet;        // ISO 9660 and Joliet folder records
    qint64 continuation = 0;             // Rock Ridge entries too long for a record
    qint64 udfStream = 40;               // UDF identifier stream (its parent's entry first)
    Folder()
    {
        // "." and "..": Rock Ridge adds PX and TF to each in the primary tree.
        for (int i = 0; i < 2; ++i) {
            primary.add(34 + 62);
            joliet.add(34);
        }
    }
};

qint64 extensionStart(const QString &name, bool folder)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return folder || dot <= 0 ? name.size() : dot;
}

// The ISO 9660 view of a UDF disc: 8.3 names, ";1" after a file's.
qint64 bridgePrimaryId(const QString &name, bool folder)
{
    const qint64 dot = extensionStart(name, folder);
    const qint64 base = std::clamp<qint64>(dot, 1, 8);
    if (folder)
        return base;
    return base + 1 + std::min<qint64>(name.size() - std::min<qint64>(dot + 1, name.size()), 3) + 2;
}

// libisofs at level 3: names of up to 30 d-characters (31 for a folder).
qint64 isoPrimaryId(const QString &name, bool folder)
{
    return folder ? std::min<qint64>(name.size(), 31) : std::min<qint64>(name.size(), 30) + 2;
}

qint64 jolietId(const QString &name, bool folder)
{
    return folder ? 2 * std::min<qint64>(name.size(), 64) : 2 * (std::min<qint64>(name.size(), 62) + 2);
}

// The bytes of a name in UDF's compressed Unicode: 8 bits a character
// when all fit, otherwise 16.
qint64 udfNameBytes(const QString &name)
{
    const bool narrow = std::all_of(name.cbegin(), name.cend(),
                                    [](QChar c) { return c.unicode() < 0x100; });
    return 1 + (narrow ? 1 : 2) * name.size();
}

// The length of a name in UTF-8, without making the UTF-8 copy.
qint64 utf8Bytes(const QString &name)
{
    qint64 bytes = 0;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        bytes += unit < 0x80 ? 1 : unit < 0x800 ? 2 : c.isSurrogate() ? 2 : 3;
    }
    return bytes;
}

} // namespace

qint64 estimateDiscBytes(const FileTreeEntryList &entries, int fileSystem)
{
    const bool udf = fileSystem == 1;
    // Node-based: a folder stays where it is while others are added.
    std::unordered_map<qint64, Folder> folders;
    folders.reserve(64);
    folders.emplace(0, Folder());
    qint64 pathTablePrimary = 10, pathTableJoliet = 10; // the root's entries
    qint64 dataSectors = 0, fileEntries = 0;
    qint64 lastParentId = -1;
    Folder *lastParent = nullptr; // siblings come one after another
    for (const FileTreeEntry &entry : entries) {
        const bool folder = entry.type == ItemTypeFolder;
        if (entry.parentId != lastParentId) {
            lastParentId = entry.parentId;
            lastParent = &folders[entry.parentId];
        }
        Folder &parent = *lastParent;
        ++fileEntries;
        if (folder)
            folders.emplace(entry.id, Folder());
        else
            dataSectors += sectorsFor(entry.size);
        const QString &name = entry.name;
        if (udf) {
            parent.udfStream += (38 + udfNameBytes(name) + 3) / 4 * 4;
            const qint64 primaryId = bridgePrimaryId(name, folder), joliet = jolietId(name, folder);
            parent.primary.add(even(33 + primaryId));
            parent.joliet.add(even(33 + joliet));
            if (folder) {
                pathTablePrimary += even(8 + primaryId);
                pathTableJoliet += 8 + joliet;
            }
            continue;
        }
        const qint64 primaryId = isoPrimaryId(name, folder), joliet = jolietId(name, folder);
        // Rock Ridge: PX, TF and the whole name in NM; what passes the
        // record's 255 bytes goes to a continuation area behind a CE entry.
        const qint64 rockRidge = 36 + 26 + 5 + utf8Bytes(name);
        qint64 record = even(even(33 + primaryId) + rockRidge);
        if (record > 254) {
            parent.continuation += record - even(33 + primaryId) + 28;
            record = even(33 + primaryId) + 36 + 26 + 28;
        }
        parent.primary.add(record);
        parent.joliet.add(even(33 + joliet));
        if (folder) {
            pathTablePrimary += even(8 + primaryId);
            pathTableJoliet += 8 + joliet;
        }
    }
    qint64 folderSectors = 0, continuation = 0;
    for (const auto &[id, folder] : folders) {
        folderSectors += folder.primary.sectors() + folder.joliet.sectors();
        continuation += folder.continuation;
        if (udf)
            folderSectors += 1 + sectorsFor(folder.udfStream); // its entry and stream
    }
    const qint64 pathTables = 2 * sectorsFor(pathTablePrimary) + 2 * sectorsFor(pathTableJoliet);
    if (udf) {
        // Sectors 0-256, then the partition: file set descriptor and its
        // terminator, the ISO view, folders, file entries, data; the last
        // sector holds the second anchor, the volume a multiple of 32.
        const qint64 partition = 2 + pathTables + folderSectors + (fileEntries - qint64(folders.size()) + 1)
            + dataSectors;
        const qint64 used = std::max<qint64>(257 + partition + 1, 300);
        return (used + 31) / 32 * 32 * kSector;
    }
    // System area, primary and Joliet descriptors, terminator; the root's
    // Rock Ridge signature and extension reference go to a continuation
    // sector of their own.
    return (16 + 3 + 1 + pathTables + folderSectors + sectorsFor(continuation) + dataSectors)
        * kSector;
}

QString discMeterText(qint64 needed, qint64 available)
{
    return QCoreApplication::translate("Compilation", "%1 of %2")
        .arg(formatSizeText(needed), formatSizeText(available));
}
