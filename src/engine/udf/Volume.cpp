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
constexpr std::uint32_t kMainSequence = 32;
constexpr std::uint32_t kReserveSequence = 48;
constexpr std::uint32_t kIntegrity = 64;
constexpr std::uint16_t kPermissionsFolder = 0x14A5; // r-x for owner, group, others
constexpr std::uint16_t kPermissionsFile = 0x1084;   // r--
constexpr std::uint16_t kPermissionsProgram = 0x14A5;

std::uint32_t fidBytes(const Node &child)
{
    return std::uint32_t((38 + cs0(child.name).size() + 3) & ~std::size_t(3));
}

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
    return options.label.empty() ? std::u16string(u"Pellandra") : options.label;
}

} // namespace

std::shared_ptr<const Volume> Volume::plan(std::shared_ptr<Tree> tree, VolumeOptions options,
                                           std::string &error)
{
    std::shared_ptr<Volume> volume(new Volume);
    volume->m_tree = std::move(tree);
    volume->m_options = std::move(options);
    if (!volume->placeUdf(error))
        return nullptr;
    return volume;
}

bool Volume::placeUdf(std::string &error)
{
    // Folders breadth first, children sorted by name, so that the same tree
    // always gives the same image.
    std::deque<std::pair<Node *, int>> queue{{&m_tree->root(), 1}};
    while (!queue.empty()) {
        auto [folder, depth] = queue.front();
        queue.pop_front();
        folder->inIso = m_options.bridge && depth <= kIsoMaxDepth;
        std::sort(folder->children.begin(), folder->children.end(),
                  [](const auto &a, const auto &b) { return a->name < b->name; });
        std::vector<std::pair<QString, QString>> folded; // (folded, as given)
        for (const auto &child : folder->children) {
            const QString name = QString::fromStdU16String(child->name);
            folded.emplace_back(name.toCaseFolded(), name);
        }
        std::sort(folded.begin(), folded.end());
        const auto twin = std::adjacent_find(folded.begin(), folded.end(),
                                             [](const auto &a, const auto &b) { return a.first == b.first; });
        if (twin != folded.end()) {
            // Names are stored composed (NFC), so two names that only
            // differed in how an accent was encoded meet here as equals.
            const bool sameText = twin->second == std::next(twin)->second;
            error = folder->displayPath()
                + (sameText ? ": two names are the same text, composed differently (as \""
                                  + twin->second.toStdString()
                                  + "\" is written in two ways); a disc can hold only one of them"
                            : ": two names differ only in case, so readers that ignore case "
                              "would show only one of them");
            return false;
        }
        m_folders.push_back(folder);
        folder->childFolders = 0;
        for (const auto &child : folder->children) {
            if (child->directory) {
                ++folder->childFolders;
                queue.emplace_back(child.get(), depth + 1);
            } else {
                child->inIso = folder->inIso;
                if (splitExtents(child->size, 0).size() > kMaxExtentsPerEntry) {
                    error = child->source + ": the file is too large for a UDF disc";
                    return false;
                }
                m_files.push_back(child.get());
            }
        }
    }

    m_meta.push_back({m_next, 2, MetaItem::FileSet, 0, nullptr});
    m_next += 2;
    if (m_options.bridge)
        placeIso();
    for (const Node *folder : m_folders) {
        auto *node = const_cast<Node *>(folder);
        node->uniqueId = node->parent ? m_nextUniqueId++ : 0;
        node->streamBytes = 40;
        for (const auto &child : node->children)
            node->streamBytes += fidBytes(*child);
        node->entryBlock = m_next;
        m_meta.push_back({m_next++, 1, MetaItem::FolderEntry, 0, node});
        node->dataBlock = m_next;
        const auto streamBlocks = std::uint32_t(blocksFor(node->streamBytes));
        m_meta.push_back({m_next, streamBlocks, MetaItem::FolderStream, 0, node});
        m_next += streamBlocks;
    }
    for (const Node *file : m_files) {
        auto *node = const_cast<Node *>(file);
        node->uniqueId = m_nextUniqueId++;
        node->entryBlock = m_next;
        m_meta.push_back({m_next++, 1, MetaItem::FileEntry, 0, node});
    }
    m_dataStart = m_next;
    std::uint64_t next = m_next;
    for (const Node *file : m_files) {
        // Empty files get no blocks; their position only keeps the order.
        const_cast<Node *>(file)->dataBlock = std::uint32_t(next);
        next += blocksFor(file->size);
        if (next + kPartitionStart + 64 > 0xFFFFFFFFull) {
            error = "the files do not fit in one UDF volume";
            return false;
        }
    }
    m_partitionBlocks = std::uint32_t(next);
    const std::uint64_t used = std::max<std::uint64_t>(kPartitionStart + next + 1, 300);
    m_totalSectors = (used + 31) / 32 * 32;
    return true;
}

void Volume::placeIso()
{
    for (int tree = 0; tree < 2; ++tree) {
        for (const Node *folder : m_folders)
            if (folder->inIso)
                assignIsoNames(*const_cast<Node *>(folder), tree);
        // Path-table order: breadth first, children by identifier.
        std::vector<const Node *> &order = m_isoFolders[tree];
        order.push_back(&m_tree->root());
        for (std::size_t i = 0; i < order.size(); ++i) {
            const_cast<Node *>(order[i])->isoNumber[tree] = std::uint16_t(std::min<std::size_t>(i + 1, 0xFFFF));
            for (const Node *child : isoChildren(*order[i], tree))
                if (child->directory)
                    order.push_back(child);
        }
        m_pathTableBytes[tree] = udf::pathTableBytes(order, tree);
    }
    for (int table = 0; table < 4; ++table) {
        const auto blocks = std::uint32_t(blocksFor(m_pathTableBytes[table / 2]));
        m_pathTableBlock[table] = m_next;
        m_meta.push_back({m_next, blocks, MetaItem::PathTable, std::uint8_t(table), nullptr});
        m_next += blocks;
    }
    for (int tree = 0; tree < 2; ++tree) {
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
    const std::int64_t block = sector - kPartitionStart;
    if (block < std::int64_t(m_dataStart) || block >= std::int64_t(m_partitionBlocks))
        return nullptr;
    // Files lie in order of their data; the last one starting at or before
    // the block holds it unless the block is past its end.
    auto after = std::upper_bound(m_files.begin(), m_files.end(), block,
                                  [](std::int64_t wanted, const Node *file) {
                                      return wanted < std::int64_t(file->dataBlock);
                                  });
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
    sector[0] = 0;
    std::memcpy(sector + 1, identifier, 5);
    sector[6] = 1;
}

void putAnchor(std::uint8_t *at, std::uint32_t location, Revision revision)
{
    putU32(at + 16, 16 * kBlock);
    putU32(at + 20, kMainSequence);
    putU32(at + 24, 16 * kBlock);
    putU32(at + 28, kReserveSequence);
    finishTag(at, 2, revision, location, 512);
}

} // namespace

std::vector<std::uint8_t> Volume::headerSectors() const
{
    const Revision revision = m_options.revision;
    const std::u16string label = labelOf(m_options);
    std::vector<std::uint8_t> image(std::size_t(kAnchor + 1) * kBlock, 0);
    auto sector = [&](std::uint32_t number) { return image.data() + std::size_t(number) * kBlock; };

    std::uint32_t recognition = 16;
    if (m_options.bridge) {
        const IsoVolumeFacts facts{label,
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
    putRecognition(sector(recognition + 1), nsrIdentifier(revision));
    putRecognition(sector(recognition + 2), "TEA01");

    for (std::uint32_t start : {kMainSequence, kReserveSequence}) {
        // Primary volume descriptor.
        std::uint8_t *d = sector(start);
        putU32(d + 16, 1);
        putDstring(d + 24, 32, label);
        putU16(d + 56, 1);
        putU16(d + 58, 1);
        putU16(d + 60, 2);
        putU16(d + 62, 3);
        putU32(d + 64, 1);
        putU32(d + 68, 1);
        putDstring(d + 72, 128, QString::fromStdString(m_options.volumeSetPrefix).toStdU16String() + label);
        putCharspec(d + 200);
        putCharspec(d + 264);
        const std::uint8_t application[8] = {};
        putEntity(d + 344, "*Pellandra", application);
        putTimestamp(d + 376, m_options.time);
        putImplementationEntity(d + 388);
        putU16(d + 488, 1);
        finishTag(d, 1, revision, start, 512);

        // Implementation use volume descriptor.
        d = sector(start + 1);
        putU32(d + 16, 2);
        putUdfEntity(d + 20, "*UDF LV Info", revision);
        putCharspec(d + 52);
        putDstring(d + 116, 128, label);
        putImplementationEntity(d + 352);
        finishTag(d, 4, revision, start + 1, 512);

        // Partition descriptor.
        d = sector(start + 2);
        putU32(d + 16, 3);
        putU16(d + 20, 1);
        putU16(d + 22, 0);
        const std::uint8_t noSuffix[8] = {};
        putEntity(d + 24, revision == Revision::Udf102 ? "+NSR02" : "+NSR03", noSuffix);
        putU32(d + 184, 1); // read-only
        putU32(d + 188, kPartitionStart);
        putU32(d + 192, m_partitionBlocks);
        putImplementationEntity(d + 196);
        finishTag(d, 5, revision, start + 2, 512);

        // Logical volume descriptor with one type 1 partition map.
        d = sector(start + 3);
        putU32(d + 16, 4);
        putCharspec(d + 20);
        putDstring(d + 84, 128, label);
        putU32(d + 212, kBlock);
        putDomainEntity(d + 216, revision);
        putLongAd(d + 248, 2 * kBlock, 0, 0);
        putU32(d + 264, 6);
        putU32(d + 268, 1);
        putImplementationEntity(d + 272);
        putU32(d + 432, 2 * kBlock);
        putU32(d + 436, kIntegrity);
        d[440] = 1;
        d[441] = 6;
        putU16(d + 442, 1);
        putU16(d + 444, 0);
        finishTag(d, 6, revision, start + 3, 446);

        // Unallocated space descriptor (nothing is free) and terminator.
        d = sector(start + 4);
        putU32(d + 16, 5);
        finishTag(d, 7, revision, start + 4, 24);
        finishTag(sector(start + 5), 8, revision, start + 5, 512);
    }

    // Logical volume integrity descriptor: closed, with exact counts.
    std::uint8_t *d = sector(kIntegrity);
    putTimestamp(d + 16, m_options.time);
    putU32(d + 28, 1);
    putU64(d + 40, m_nextUniqueId);
    putU32(d + 72, 1);
    putU32(d + 76, 46);
    putU32(d + 80, 0);
    putU32(d + 84, m_partitionBlocks);
    putImplementationEntity(d + 88);
    putU32(d + 120, std::uint32_t(m_files.size()));
    putU32(d + 124, std::uint32_t(m_folders.size()));
    for (int at : {128, 130, 132})
        putU16(d + at, std::uint16_t(revision));
    finishTag(d, 9, revision, kIntegrity, 134);
    finishTag(sector(kIntegrity + 1), 8, revision, kIntegrity + 1, 512);

    putAnchor(sector(kAnchor), kAnchor, revision);
    return image;
}

std::vector<std::uint8_t> Volume::lastAnchor() const
{
    std::vector<std::uint8_t> sector(kBlock, 0);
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
    putLongAd(d + 400, kBlock, root.entryBlock, 0);
    putDomainEntity(d + 416, options.revision);
    finishTag(d, 256, options.revision, 0, 512);
    finishTag(d + kBlock, 8, options.revision, 1, 512);
}

void putFileEntry(std::uint8_t *d, const Node &node, const VolumeOptions &options)
{
    putU16(d + 20, 4);  // strategy
    putU16(d + 24, 1);  // maximum entries
    d[27] = node.directory ? 4 : 5;
    putU32(d + 36, 0xFFFFFFFF);
    putU32(d + 40, 0xFFFFFFFF);
    putU32(d + 44, node.directory ? kPermissionsFolder
                                  : (node.executable ? kPermissionsProgram : kPermissionsFile));
    putU16(d + 48, std::uint16_t(node.directory ? 1 + node.childFolders : 1));
    const std::uint64_t length = node.directory ? node.streamBytes : node.size;
    putU64(d + 56, length);
    putU64(d + 64, blocksFor(length));
    const Timestamp time = node.directory ? options.time : Timestamp::fromUnix(node.modified);
    putTimestamp(d + 72, time);
    putTimestamp(d + 84, time);
    putTimestamp(d + 96, time);
    putU32(d + 108, 1);
    putImplementationEntity(d + 128);
    putU64(d + 160, node.uniqueId);
    const std::vector<Extent> extents = splitExtents(length, node.dataBlock);
    putU32(d + 172, std::uint32_t(extents.size() * 8));
    std::uint8_t *at = d + 176;
    for (const Extent &extent : extents) {
        putU32(at, extent.length);
        putU32(at + 4, extent.block);
        at += 8;
    }
    finishTag(d, 261, options.revision, node.entryBlock, 176 + extents.size() * 8);
}

std::size_t putIdentifier(std::uint8_t *d, std::size_t offset, const Node &target, std::uint8_t characteristics,
                          const std::string &name, std::uint32_t firstBlock, Revision revision)
{
    std::uint8_t *f = d + offset;
    const std::size_t size = (38 + name.size() + 3) & ~std::size_t(3);
    putU16(f + 16, 1);
    f[18] = characteristics;
    f[19] = std::uint8_t(name.size());
    putLongAd(f + 20, kBlock, target.entryBlock, std::uint32_t(target.uniqueId));
    std::memcpy(f + 38, name.data(), name.size());
    finishTag(f, 257, revision, firstBlock + std::uint32_t(offset / kBlock), size);
    return size;
}

void putIdentifierStream(std::uint8_t *d, const Node &folder, Revision revision)
{
    const Node &parent = folder.parent ? *folder.parent : folder;
    std::size_t offset = putIdentifier(d, 0, parent, 0x0A, std::string(), folder.dataBlock, revision);
    for (const auto &child : folder.children)
        offset += putIdentifier(d, offset, *child, child->directory ? 0x02 : 0x00, cs0(child->name),
                                folder.dataBlock, revision);
}

} // namespace

std::vector<std::uint8_t> Volume::metaBytes(const MetaItem &item) const
{
    std::vector<std::uint8_t> bytes(std::size_t(item.blocks) * kBlock, 0);
    switch (item.kind) {
    case MetaItem::FileSet:
        putFileSet(bytes.data(), m_tree->root(), m_options);
        break;
    case MetaItem::PathTable:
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
