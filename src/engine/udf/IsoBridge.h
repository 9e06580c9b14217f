#pragma once

// The ISO 9660 + Joliet side of a UDF bridge volume: identifiers, directory
// records and path tables that point at the same file data as the UDF
// allocation descriptors. Tree 0 is the primary (ISO 9660 level 1 names,
// 8.3 in capitals), tree 1 the Joliet tree (Unicode names of up to 64
// characters).

#include "engine/udf/Tree.h"

#include <cstdint>
#include <vector>

namespace udf {

constexpr int kPrimary = 0;
constexpr int kJoliet = 1;
// The largest extent one ISO directory record can describe.
constexpr std::uint64_t kIsoMaxSection = 0xFFFFF800;

// Gives every child of `folder` in the ISO trees its identifier in `tree`,
// unique within the folder.
void assignIsoNames(Node &folder, int tree);
// The children of `folder` that are in the ISO trees, in identifier order.
std::vector<const Node *> isoChildren(const Node &folder, int tree);
// The size of `folder`'s directory extent (whole sectors).
std::uint32_t isoDirectoryBytes(const Node &folder, int tree);
// Writes `folder`'s directory records; `out` holds isoDirectoryBytes().
void writeIsoDirectory(std::uint8_t *out, const Node &folder, int tree, const Timestamp &volumeTime);
// The size of a path table over `folders` (in path-table order).
std::uint32_t pathTableBytes(const std::vector<const Node *> &folders, int tree);
void writePathTable(std::uint8_t *out, const std::vector<const Node *> &folders, int tree,
                    bool bigEndian);

struct IsoVolumeFacts {
    std::u16string label;
    Timestamp time;
    std::uint32_t totalSectors;
    std::uint32_t pathTableBytes[2];
    std::uint32_t pathTableSector[4]; // L, M of the primary; L, M of Joliet (absolute)
    const Node *root;
};
// Writes the primary descriptor, the Joliet descriptor and the terminator
// into three consecutive sectors at `out`.
void writeIsoVolumeDescriptors(std::uint8_t *out, const IsoVolumeFacts &facts);

} // namespace udf
