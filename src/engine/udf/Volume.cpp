/*
 * Plans a UDF volume, optionally with an ISO 9660 bridge, and renders its sectors on demand. plan
 * runs placeUdf: collectNodes gathers folders breadth first with sorted children and checks names
 * and sizes; two blocks are reserved for the file set; placeIso places path tables and ISO
 * directories; placeEntries gives each folder an entry block and identifier stream and each file
 * an entry block; placeFileData lays file data contiguously after all of that. Each metadata piece
 * is recorded as a MetaItem with its block, length and kind, and metaBytes renders one when asked.
 * headerSectors renders everything before the anchor sector, lastAnchor the volume's last sector,
 * and fileAt maps a sector back to the file whose data holds it.
 */
#include "engine/udf/Volume.h"

#include "engine/udf/IsoBridge.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <deque>

namespace udf {
namespace {

// One file entry holds (2048 - 176) / 8 short allocation descriptors.
constexpr std::size_t kMaxExtentsPerEntry = 234;
// Absolute sector numbers: the main descriptor sequence at 32, its reserve copy 16 sectors later,
// and the integrity sequence at 64, all below the partition.
constexpr std::uint32_t kMainSequence = 32;
constexpr std::uint32_t kReserveSequence = 48;
constexpr std::uint32_t kIntegrity = 64;
constexpr std::uint16_t kPermissionsFolder = 0x14A5; // r-x for owner, group, others
constexpr std::uint16_t kPermissionsFile = 0x1084;   // r--
// Programs get the same read-and-execute bits as folders.
constexpr std::uint16_t kPermissionsProgram = 0x14A5;

std::uint32_t fidBytes(const Node &child)
{
    // A file identifier is 38 fixed bytes plus the CS0 name, rounded up to a multiple of 4: "a" is
    // 2 bytes of CS0, 40 in all; "ab" is 3 bytes, giving 41 and then 44. putIdentifier must
    // compute the same size.
    return std::uint32_t((38 + cs0(child.name).size() + 3) & ~std::size_t(3));
}

// A 16-byte long_ad: length, block, partition reference 0, flags 0, then the low 32 bits of a
// unique ID in the implementation-use bytes.
void putLongAd(std::uint8_t *at, std::uint32_t length, std::uint32_t block, std::uint32_t uniqueId)
{
    putU32(at, length);
    putU32(at + 4, block);
    putU16(at + 8, 0);
    putU16(at + 10, 0);
    putU32(at + 12, uniqueId);
}

std::u16string labelOf(const VolumeOptions &options)
{
    // An empty label falls back to a fixed default name used in every descriptor that carries the
    // label.
    return options.label.empty() ? std::u16string(u"Pellandra") : options.label;
}

} // namespace

std::shared_ptr<const Volume> Volume::plan(std::shared_ptr<Tree> tree, VolumeOptions options,
                                           std::string &error)
{
    std::shared_ptr<Volume> volume(new Volume);
    volume->m_tree = std::move(tree);
    volume->m_options = std::move(options);
    // Planning writes placement fields and sorted child orders into the shared tree's nodes; on
    // failure it returns null with error set.
    if (!volume->placeUdf(error))
        return nullptr;
    return volume;
}

namespace {

// Why two names of `folder` cannot stand side by side on a disc read by
// systems that ignore case, or empty when none clash. Names are stored
// composed (NFC), so two that only differed in how an accent was encoded
// meet here as equals.
std::string nameClash(const Node &folder)
{
    // Each pair holds the case-folded name and the name as given, so sorting groups folds and,
    // within one fold, identical names.
    std::vector<std::pair<QString, QString>> folded; // (folded, as given)
    for (const auto &child : folder.children) {
        const QString name = QString::fromStdU16String(child->name);
        folded.emplace_back(name.toCaseFolded(), name);
    }
    std::sort(folded.begin(), folded.end());
    // After sorting, any two names that fold alike are adjacent; only the first such pair is
    // reported.
    const auto twin = std::adjacent_find(folded.begin(), folded.end(),
                                         [](const auto &a, const auto &b) { return a.first == b.first; });
    if (twin == folded.end())
        return {};
    // Equal as given as well as folded means the tree holds the same NFC name twice.
    if (twin->second == std::next(twin)->second)
        return folder.displayPath() + ": two names are the same text, composed differently (as \""
            + twin->second.toStdString() + "\" is written in two ways); a disc can hold only one of them";
    return folder.displayPath() + ": two names differ only in case, so readers that ignore case "
                                  "would show only one of them";
}

} // namespace

bool Volume::collectNodes(std::string &error)
{
    // Folders breadth first, children sorted by name, so that the same tree
    // always gives the same image.
    std::deque<std::pair<Node *, int>> queue{{&m_tree->root(), 1}};
    while (!queue.empty()) {
        auto [folder, depth] = queue.front();
        queue.pop_front();
        // A folder deeper than kIsoMaxDepth is left out of the ISO trees, and so are all its
        // descendants, since depth only grows.
        folder->inIso = m_options.bridge && depth <= kIsoMaxDepth;
        // Children are ordered by UTF-16 code unit value, which fixes the order of identifiers,
        // entries and file data.
        std::sort(folder->children.begin(), folder->children.end(),
                  [](const auto &a, const auto &b) { return a->name < b->name; });
        if (error = nameClash(*folder); !error.empty())
            return false;
        m_folders.push_back(folder);
        // Reset before counting so planning the same tree again does not add to the old count;
        // putFileEntry uses it for the link count.
        folder->childFolders = 0;
        for (const auto &child : folder->children) {
            if (child->directory) {
                ++folder->childFolders;
                queue.emplace_back(child.get(), depth + 1);
                continue;
            }
            // A file is in the ISO trees exactly when its folder is.
            child->inIso = folder->inIso;
            // Block 0 only serves to count extents: a file needing more than 234 extents of
            // kMaxExtent bytes cannot be described by one entry.
            if (splitExtents(child->size, 0).size() > kMaxExtentsPerEntry) {
                error = child->sourcePath() + ": the file is too large for a UDF disc";
                return false;
            }
            m_files.push_back(child.get());
        }
    }
    // The checksum list's data comes after every file's: their sums are
    // complete when it is produced.
    std::stable_partition(m_files.begin(), m_files.end(),
                          [](const Node *file) { return !file->checksumList; });
    return true;
}

void Volume::placeEntries()
{
    // Folders come first, in breadth-first order; the root keeps unique ID 0 and every other node
    // takes the next number.
    for (const Node *folder : m_folders) {
        auto *node = const_cast<Node *>(folder);
        node->uniqueId = node->parent ? m_nextUniqueId++ : 0;
        // 40 bytes is the parent entry every stream starts with: 38 fixed bytes and an empty name,
        // rounded to 4.
        node->streamBytes = 40;
        for (const auto &child : node->children)
            node->streamBytes += fidBytes(*child);
        node->entryBlock = m_next;
        // Each folder's entry block is followed at once by its stream blocks: a 5000-byte stream
        // takes 3 blocks after the entry.
        m_meta.push_back({m_next++, 1, MetaItem::FolderEntry, 0, node});
        node->dataBlock = m_next;
        const auto streamBlocks = std::uint32_t(blocksFor(node->streamBytes));
        m_meta.push_back({m_next, streamBlocks, MetaItem::FolderStream, 0, node});
        m_next += streamBlocks;
    }
    // File entries come after all folder metadata, one block each.
    for (const Node *file : m_files) {
        auto *node = const_cast<Node *>(file);
        node->uniqueId = m_nextUniqueId++;
        node->entryBlock = m_next;
        m_meta.push_back({m_next++, 1, MetaItem::FileEntry, 0, node});
    }
}

bool Volume::placeFileData(std::string &error)
{
    m_dataStart = m_next;
    std::uint64_t next = m_next;
    for (const Node *file : m_files) {
        // Empty files get no blocks; their position only keeps the order.
        const_cast<Node *>(file)->dataBlock = std::uint32_t(next);
        next += blocksFor(file->size);
        // Refuses a layout whose last data block, plus the partition start and 64 more, would pass
        // 32 bits.
        if (next + kPartitionStart + 64 > 0xFFFFFFFFull) {
            error = "the files do not fit in one UDF volume";
            return false;
        }
    }
    // The partition covers every block placed from block 0, metadata and file data alike.
    m_partitionBlocks = std::uint32_t(next);
    // One sector past the partition holds the last anchor; a volume is at least 300 sectors and
    // rounded up to a multiple of 32, so 1000 used sectors become 1024.
    const std::uint64_t used = std::max<std::uint64_t>(kPartitionStart + next + 1, 300);
    m_totalSectors = (used + 31) / 32 * 32;
    return true;
}

bool Volume::placeUdf(std::string &error)
{
    if (!collectNodes(error))
        return false;
    // The file set and its terminator take the first two blocks; putFileSet tags them as blocks 0
    // and 1 and writeLogicalVolume points at block 0, so they must be placed first.
    m_meta.push_back({m_next, 2, MetaItem::FileSet, 0, nullptr});
    m_next += 2;
    // ISO structures are placed before the UDF entries, and every metadata block before
    // m_dataStart, which fileAt relies on.
    if (m_options.bridge)
        placeIso();
    placeEntries();
    return placeFileData(error);
}

void Volume::placeIso()
{
    for (int tree = 0; tree < 2; ++tree) {
        // ISO names are assigned first because the path-table order below sorts children by
        // identifier.
        for (const Node *folder : m_folders)
            if (folder->inIso)
                assignIsoNames(*const_cast<Node *>(folder), tree);
        // Path-table order: breadth first, children by identifier.
        std::vector<const Node *> &order = m_isoFolders[tree];
        order.push_back(&m_tree->root());
        // An index loop, since the vector grows while it is walked; the root gets number 1 and
        // later folders count up, capped at 0xFFFF.
        for (std::size_t i = 0; i < order.size(); ++i) {
            const_cast<Node *>(order[i])->isoNumber[tree] = std::uint16_t(std::min<std::size_t>(i + 1, 0xFFFF));
            for (const Node *child : isoChildren(*order[i], tree))
                if (child->directory)
                    order.push_back(child);
        }
        m_pathTableBytes[tree] = udf::pathTableBytes(order, tree);
    }
    // Four tables: tables 0 and 1 take tree 0's size, tables 2 and 3 tree 1's.
    for (int table = 0; table < 4; ++table) {
        const auto blocks = std::uint32_t(blocksFor(m_pathTableBytes[table / 2]));
        m_pathTableBlock[table] = m_next;
        m_meta.push_back({m_next, blocks, MetaItem::PathTable, std::uint8_t(table), nullptr});
        m_next += blocks;
    }
    for (int tree = 0; tree < 2; ++tree) {
        // Each ISO directory is placed in path-table order, one tree after the other.
        for (const Node *folder : m_isoFolders[tree]) {
            auto *node = const_cast<Node *>(folder);
            node->isoBytes[tree] = isoDirectoryBytes(*node, tree);
            node->isoBlock[tree] = m_next;
            const std::uint32_t blocks = node->isoBytes[tree] / kBlock;
            m_meta.push_back({m_next, blocks, MetaItem::IsoDirectory, std::uint8_t(tree), node});
            m_next += blocks;
        }
    }
}

const Node *Volume::fileAt(std::int64_t sector) const
{
    // Sectors are absolute, while the planned blocks are relative to the partition.
    const std::int64_t block = sector - kPartitionStart;
    // Only blocks in the file-data area can belong to a file.
    if (block < std::int64_t(m_dataStart) || block >= std::int64_t(m_partitionBlocks))
        return nullptr;
    // Files lie in order of their data; the last one starting at or before
    // the block holds it unless the block is past its end.
    auto after = std::upper_bound(m_files.begin(), m_files.end(), block,
                                  [](std::int64_t wanted, const Node *file) {
                                      return wanted < std::int64_t(file->dataBlock);
                                  });
    // Walking back skips empty files: with A at 100 for 3 blocks, empty B at 103 and C at 103 for
    // 2 blocks, block 104 falls on C, and block 102 steps back past B and C to A.
    while (after != m_files.begin()) {
        const Node *file = *--after;
        if (file->size == 0)
            continue;
        const auto end = std::int64_t(file->dataBlock + blocksFor(file->size));
        return block < end ? file : nullptr;
    }
    return nullptr;
}

// ------------------------------------------------------------ sectors 0-256

namespace {

void putRecognition(std::uint8_t *sector, const char *identifier)
{
    // A volume structure descriptor: type 0, a five-byte identifier, version 1.
    sector[0] = 0;
    std::memcpy(sector + 1, identifier, 5);
    sector[6] = 1;
}

void putAnchor(std::uint8_t *at, std::uint32_t location, Revision revision)
{
    // Both sequence extents are 16 sectors long, at the main and reserve positions.
    putU32(at + 16, 16 * kBlock);
    putU32(at + 20, kMainSequence);
    putU32(at + 24, 16 * kBlock);
    putU32(at + 28, kReserveSequence);
    // The anchor's tag records where this copy lies, so each copy gets its own location.
    finishTag(at, kTagAnchorPointer, revision, location, 512);
}

} // namespace

// The volume descriptor sequence (ECMA-167 3/10), written twice: the main
// copy and the reserve copy, each six sectors from `start`.
void Volume::writeDescriptorSequence(std::uint8_t *first, std::uint32_t start) const
{
    // The six descriptors lie at start to start+5 and each tag records its own sector.
    const std::u16string label = labelOf(m_options);
    writePrimaryVolume(first, start, label);
    writeImplementationUse(first + kBlock, start + 1, label);
    writePartition(first + 2 * kBlock, start + 2);
    writeLogicalVolume(first + 3 * kBlock, start + 3, label);
    // Unallocated space: nothing is free on a finished volume.
    constexpr std::size_t kSequenceNumber = 16;
    // Descriptor sequence numbers run 1 to 5 over primary, implementation use, partition, logical
    // volume and unallocated space; with no extents listed the descriptor is 24 bytes.
    putU32(first + 4 * kBlock + kSequenceNumber, 5);
    finishTag(first + 4 * kBlock, kTagUnallocatedSpace, m_options.revision, start + 4, 24);
    finishTag(first + 5 * kBlock, kTagTerminating, m_options.revision, start + 5, 512);
}

// ECMA-167 3/10.1; the field offsets are the standard's.
void Volume::writePrimaryVolume(std::uint8_t *d, std::uint32_t location,
                                const std::u16string &label) const
{
    enum : std::size_t {
        SequenceNumber = 16, Identifier = 24, SequenceNumberOfVolume = 56,
        MaximumSequenceNumber = 58, InterchangeLevel = 60, MaximumInterchangeLevel = 62,
        CharacterSetList = 64, MaximumCharacterSetList = 68, VolumeSetIdentifier = 72,
        DescriptorCharacterSet = 200, ExplanatoryCharacterSet = 264, Application = 344,
        RecordingTime = 376, Implementation = 388, Flags = 488,
    };
    putU32(d + SequenceNumber, 1);
    putDstring(d + Identifier, 32, label);
    putU16(d + SequenceNumberOfVolume, 1);
    putU16(d + MaximumSequenceNumber, 1);
    putU16(d + InterchangeLevel, 2);
    putU16(d + MaximumInterchangeLevel, 3);
    putU32(d + CharacterSetList, 1);
    putU32(d + MaximumCharacterSetList, 1);
    // The prefix arrives as UTF-8 and is converted through QString before the label is appended.
    putDstring(d + VolumeSetIdentifier, 128,
               QString::fromStdString(m_options.volumeSetPrefix).toStdU16String() + label);
    putCharspec(d + DescriptorCharacterSet);
    putCharspec(d + ExplanatoryCharacterSet);
    const std::uint8_t application[8] = {};
    putEntity(d + Application, "*Pellandra", application);
    putTimestamp(d + RecordingTime, m_options.time);
    putImplementationEntity(d + Implementation);
    putU16(d + Flags, 1);
    finishTag(d, kTagPrimaryVolume, m_options.revision, location, 512);
}

// ECMA-167 3/10.4 with the UDF "LV Info" contents (UDF 2.2.7).
void Volume::writeImplementationUse(std::uint8_t *d, std::uint32_t location,
                                    const std::u16string &label) const
{
    enum : std::size_t {
        SequenceNumber = 16, Identifier = 20, CharacterSet = 52, LogicalVolume = 116,
        ImplementationId = 352,
    };
    putU32(d + SequenceNumber, 2);
    putUdfEntity(d + Identifier, "*UDF LV Info", m_options.revision);
    putCharspec(d + CharacterSet);
    putDstring(d + LogicalVolume, 128, label);
    putImplementationEntity(d + ImplementationId);
    finishTag(d, kTagImplementationUse, m_options.revision, location, 512);
}

// ECMA-167 3/10.5: one read-only partition.
void Volume::writePartition(std::uint8_t *d, std::uint32_t location) const
{
    enum : std::size_t {
        SequenceNumber = 16, Flags = 20, Number = 22, Contents = 24, AccessType = 184,
        StartingLocation = 188, Length = 192, Implementation = 196,
    };
    constexpr std::uint32_t kReadOnly = 1;
    putU32(d + SequenceNumber, 3);
    putU16(d + Flags, 1);
    putU16(d + Number, 0);
    const std::uint8_t noSuffix[8] = {};
    // The partition contents identifier matches the revision's NSR descriptor.
    putEntity(d + Contents, m_options.revision == Revision::Udf102 ? "+NSR02" : "+NSR03", noSuffix);
    putU32(d + AccessType, kReadOnly);
    putU32(d + StartingLocation, kPartitionStart);
    // Filled by placeFileData, so the volume must be planned before rendering.
    putU32(d + Length, m_partitionBlocks);
    putImplementationEntity(d + Implementation);
    finishTag(d, kTagPartition, m_options.revision, location, 512);
}

// ECMA-167 3/10.6 with one type 1 partition map (3/10.7.2).
void Volume::writeLogicalVolume(std::uint8_t *d, std::uint32_t location,
                                const std::u16string &label) const
{
    enum : std::size_t {
        SequenceNumber = 16, CharacterSet = 20, Identifier = 84, BlockSize = 212, Domain = 216,
        FileSetLocation = 248, MapTableLength = 264, MapCount = 268, Implementation = 272,
        IntegrityLength = 432, IntegrityLocation = 436, MapType = 440, MapLength = 441,
        MapVolumeSequence = 442, MapPartition = 444, End = 446,
    };
    putU32(d + SequenceNumber, 4);
    putCharspec(d + CharacterSet);
    putDstring(d + Identifier, 128, label);
    putU32(d + BlockSize, kBlock);
    putDomainEntity(d + Domain, m_options.revision);
    // The file set extent: two blocks from partition block 0.
    putLongAd(d + FileSetLocation, 2 * kBlock, 0, 0);
    // The map table holds one type 1 map of 6 bytes.
    putU32(d + MapTableLength, 6);
    putU32(d + MapCount, 1);
    putImplementationEntity(d + Implementation);
    // The integrity extent is two sectors: the integrity descriptor and its terminator, both
    // written by writeIntegrity.
    putU32(d + IntegrityLength, 2 * kBlock);
    putU32(d + IntegrityLocation, kIntegrity);
    d[MapType] = 1;
    d[MapLength] = 6;
    putU16(d + MapVolumeSequence, 1);
    putU16(d + MapPartition, 0);
    // The CRC covers the descriptor up to End, 446 bytes, which includes the partition map.
    finishTag(d, kTagLogicalVolume, m_options.revision, location, End);
}

// ECMA-167 3/10.10: closed, with the exact counts UDF 2.2.6.4 asks for.
void Volume::writeIntegrity(std::uint8_t *d) const
{
    enum : std::size_t {
        RecordingTime = 16, IntegrityType = 28, UniqueId = 40, PartitionCount = 72,
        ImplementationUseLength = 76, FreeSpace = 80, Size = 84, Implementation = 88,
        Files = 120, Folders = 124, MinimumRead = 128, MinimumWrite = 130, MaximumWrite = 132,
        End = 134,
    };
    constexpr std::uint32_t kClosed = 1;
    putTimestamp(d + RecordingTime, m_options.time);
    putU32(d + IntegrityType, kClosed);
    // After planning this is one past the last unique ID handed out.
    putU64(d + UniqueId, m_nextUniqueId);
    putU32(d + PartitionCount, 1);
    // 46 bytes: the 32-byte implementation entity, file and folder counts of 4 bytes each and
    // three 2-byte revision fields, from 88 up to 134.
    putU32(d + ImplementationUseLength, 46);
    putU32(d + FreeSpace, 0);
    putU32(d + Size, m_partitionBlocks);
    putImplementationEntity(d + Implementation);
    putU32(d + Files, std::uint32_t(m_files.size()));
    putU32(d + Folders, std::uint32_t(m_folders.size()));
    // The revision value itself, such as 0x0201, goes into the minimum read, minimum write and
    // maximum write fields.
    for (std::size_t at : {MinimumRead, MinimumWrite, MaximumWrite})
        putU16(d + at, std::uint16_t(m_options.revision));
    finishTag(d, kTagLogicalVolumeIntegrity, m_options.revision, kIntegrity, End);
    finishTag(d + kBlock, kTagTerminating, m_options.revision, kIntegrity + 1, 512);
}

std::vector<std::uint8_t> Volume::headerSectors() const
{
    // The buffer spans sectors 0 to kAnchor, zero-filled, so unwritten sectors stay empty.
    std::vector<std::uint8_t> image(std::size_t(kAnchor + 1) * kBlock, 0);
    auto sector = [&](std::uint32_t number) { return image.data() + std::size_t(number) * kBlock; };

    // With the bridge, the ISO descriptors start at sector 16 and the UDF recognition sequence
    // follows at 19, so those descriptors must fit in 16 to 18.
    std::uint32_t recognition = 16;
    if (m_options.bridge) {
        const IsoVolumeFacts facts{labelOf(m_options),
                                   m_options.time,
                                   std::uint32_t(m_totalSectors),
                                   {m_pathTableBytes[0], m_pathTableBytes[1]},
                                   {kPartitionStart + m_pathTableBlock[0], kPartitionStart + m_pathTableBlock[1],
                                    kPartitionStart + m_pathTableBlock[2], kPartitionStart + m_pathTableBlock[3]},
                                   &m_tree->root()};
        writeIsoVolumeDescriptors(sector(16), facts);
        recognition = 19;
    }
    putRecognition(sector(recognition), "BEA01");
    putRecognition(sector(recognition + 1), nsrIdentifier(m_options.revision));
    putRecognition(sector(recognition + 2), "TEA01");
    // The two copies have the same contents and differ only in their tag locations.
    for (std::uint32_t start : {kMainSequence, kReserveSequence})
        writeDescriptorSequence(sector(start), start);
    writeIntegrity(sector(kIntegrity));
    putAnchor(sector(kAnchor), kAnchor, m_options.revision);
    return image;
}

std::vector<std::uint8_t> Volume::lastAnchor() const
{
    std::vector<std::uint8_t> sector(kBlock, 0);
    // The second anchor lies in the volume's last sector, the one placeFileData counted past the
    // partition.
    putAnchor(sector.data(), std::uint32_t(m_totalSectors - 1), m_options.revision);
    return sector;
}

// ------------------------------------------------------------ partition metadata

namespace {

void putFileSet(std::uint8_t *d, const Node &root, const VolumeOptions &options)
{
    const std::u16string label = labelOf(options);
    putTimestamp(d + 16, options.time);
    putU16(d + 28, 3);
    putU16(d + 30, 3);
    putU32(d + 32, 1);
    putU32(d + 36, 1);
    putCharspec(d + 48);
    putDstring(d + 112, 128, label);
    putCharspec(d + 240);
    putDstring(d + 304, 32, label);
    // The root folder's entry, found through a long_ad in the file set.
    putLongAd(d + 400, kBlock, root.entryBlock, 0);
    putDomainEntity(d + 416, options.revision);
    // Tag locations 0 and 1 match the two blocks placeUdf reserves first.
    finishTag(d, kTagFileSet, options.revision, 0, 512);
    finishTag(d + kBlock, kTagTerminating, options.revision, 1, 512);
}

void putFileEntry(std::uint8_t *d, const Node &node, const VolumeOptions &options)
{
    putU16(d + 20, 4);  // strategy
    putU16(d + 24, 1);  // maximum entries
    // File type 4 marks a folder, 5 a regular file.
    d[27] = node.directory ? 4 : 5;
    putU32(d + 36, 0xFFFFFFFF);
    putU32(d + 40, 0xFFFFFFFF);
    putU32(d + 44, node.directory ? kPermissionsFolder
                                  : (node.executable ? kPermissionsProgram : kPermissionsFile));
    // A folder's link count is 1 plus one for each subfolder, whose parent entry points back to
    // it.
    putU16(d + 48, std::uint16_t(node.directory ? 1 + node.childFolders : 1));
    const std::uint64_t length = node.directory ? node.streamBytes : node.size;
    putU64(d + 56, length);
    // The recorded block count is the length rounded up to whole blocks.
    putU64(d + 64, blocksFor(length));
    // Folders carry the volume's time; files carry their source modification time at UTC offset 0.
    const Timestamp time = node.directory ? options.time : Timestamp::fromUnix(node.modified);
    putTimestamp(d + 72, time);
    putTimestamp(d + 84, time);
    putTimestamp(d + 96, time);
    putU32(d + 108, 1);
    putImplementationEntity(d + 128);
    putU64(d + 160, node.uniqueId);
    // Data is contiguous from dataBlock: 3000 bytes give one extent of 3000 bytes, and an empty
    // file gives none, so its allocation length is 0.
    const std::vector<Extent> extents = splitExtents(length, node.dataBlock);
    putU32(d + 172, std::uint32_t(extents.size() * 8));
    std::uint8_t *at = d + 176;
    for (const Extent &extent : extents) {
        putU32(at, extent.length);
        putU32(at + 4, extent.block);
        at += 8;
    }
    // The CRC covers the fixed 176 bytes and 8 for each extent.
    finishTag(d, kTagFileEntry, options.revision, node.entryBlock, 176 + extents.size() * 8);
}

std::size_t putIdentifier(std::uint8_t *d, std::size_t offset, const Node &target, std::uint8_t characteristics,
                          const std::string &name, std::uint32_t firstBlock, Revision revision)
{
    std::uint8_t *f = d + offset;
    // The same rounding as fidBytes, so the stream size planned there matches what is written.
    const std::size_t size = (38 + name.size() + 3) & ~std::size_t(3);
    putU16(f + 16, 1);
    f[18] = characteristics;
    // At most 255 bytes, as nameProblem guarantees for every added name.
    f[19] = std::uint8_t(name.size());
    putLongAd(f + 20, kBlock, target.entryBlock, std::uint32_t(target.uniqueId));
    std::memcpy(f + 38, name.data(), name.size());
    // Identifiers can cross block boundaries; the tag gives the block where this one starts, so
    // offset 2100 in a stream at block 500 gives 501.
    finishTag(f, kTagFileIdentifier, revision, firstBlock + std::uint32_t(offset / kBlock), size);
    return size;
}

void putIdentifierStream(std::uint8_t *d, const Node &folder, Revision revision)
{
    // The root has no parent, so its parent entry points to itself.
    const Node &parent = folder.parent ? *folder.parent : folder;
    // Characteristics 0x0A mark the parent entry as both a parent and a folder; children get 0x02
    // for folders and 0 for files.
    std::size_t offset = putIdentifier(d, 0, parent, 0x0A, std::string(), folder.dataBlock, revision);
    for (const auto &child : folder.children)
        offset += putIdentifier(d, offset, *child, child->directory ? 0x02 : 0x00, cs0(child->name),
                                folder.dataBlock, revision);
}

} // namespace

std::vector<std::uint8_t> Volume::metaBytes(const MetaItem &item) const
{
    // The buffer is zero-filled and exactly item.blocks long, so fields the writers skip stay
    // zero.
    std::vector<std::uint8_t> bytes(std::size_t(item.blocks) * kBlock, 0);
    switch (item.kind) {
    case MetaItem::FileSet:
        putFileSet(bytes.data(), m_tree->root(), m_options);
        break;
    case MetaItem::PathTable:
        // Variant divided by 2 picks the tree; its lowest bit is passed to writePathTable as its
        // flag.
        writePathTable(bytes.data(), m_isoFolders[item.variant / 2], item.variant / 2, item.variant % 2 == 1);
        break;
    case MetaItem::IsoDirectory:
        writeIsoDirectory(bytes.data(), *item.node, item.variant, m_options.time);
        break;
    case MetaItem::FolderEntry:
    case MetaItem::FileEntry:
        putFileEntry(bytes.data(), *item.node, m_options);
        break;
    case MetaItem::FolderStream:
        putIdentifierStream(bytes.data(), *item.node, m_options.revision);
        break;
    }
    return bytes;
}

} // namespace udf
