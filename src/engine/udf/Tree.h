#pragma once

// The folders and files of a UDF volume before it is laid out. Each node
// keeps its name, its source and, once the volume is planned, where its
// structures lie on the disc.

#include "engine/udf/Primitives.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct stat;

namespace engine {
class ChecksumList;
class SourceFolder;
}

namespace udf {

struct Node {
    // The flags come together at the end: a node is allocated on its own,
    // and packing them keeps it a size class smaller (a volume has a node
    // for every file).
    std::u16string name;    // NFC; empty for the root
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // Files: the source as the system names it, as
    // engine::SourceFolder::split() splits it (no folder: the whole path in
    // the name), and what it held when added. A folder's files share the path
    // of their source folder: with whole paths, 100,000 files took 6 MiB
    // more.
    std::shared_ptr<const std::string> sourceFolder;
    std::string sourceName;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // seconds since the epoch, UTC
    int checksumEntry = -1; // a file's line in the checksum list

    // Placed by the planner (partition-relative blocks).
    std::uint32_t entryBlock = 0;
    std::uint64_t uniqueId = 0;
    std::uint32_t dataBlock = 0;
    std::uint32_t streamBytes = 0;     // folders: their identifier stream
    std::uint32_t childFolders = 0;

    // The ISO 9660 bridge: identifier, and for folders the path table number
    // and directory extent, for the primary [0] and the Joliet [1] tree.
    std::array<std::uint16_t, 2> isoNumber{};
    std::array<std::string, 2> isoName;
    std::array<std::uint32_t, 2> isoBlock{};
    std::array<std::uint32_t, 2> isoBytes{};

    bool directory = false;
    bool executable = false;
    // The checksum list's own node: its data is the list, not a source.
    bool checksumList = false;
    bool inIso = false;

    std::string displayPath() const; // "/folder/file" in UTF-8
    std::string sourcePath() const;  // a file's source, whole
};

class Tree {
public:
    Tree();
    Node &root() { return *m_root; }
    const Node &root() const { return *m_root; }

    // Adds a folder below `parent`; null with `error` set when the name
    // cannot be held by UDF.
    static Node *addFolder(Node &parent, std::u16string name, std::string &error);
    // Adds a file read from `source`; null with `error` set when the name
    // cannot be held or the source is not a readable regular file. With
    // `lookups`, the source is looked up from its folder held there. With
    // `examined` (what stat(2) said of a source the caller found
    // readable), the source is not opened here.
    static Node *addFile(Node &parent, std::u16string name, const std::string &source,
                         std::string &error, engine::SourceFolder *lookups = nullptr,
                         const struct stat *examined = nullptr);
    // Puts a SHA256SUMS file at the root listing every file added so far
    // (after the last one); false with `error` when the root already has a
    // SHA256SUMS or the tree a list.
    bool addChecksumList(std::int64_t modified, std::string &error);
    // The list, when the tree has one.
    const std::shared_ptr<engine::ChecksumList> &checksums() const { return m_checksums; }

private:
    static Node *attach(Node &parent, std::unique_ptr<Node> node);
    std::unique_ptr<Node> m_root;
    std::shared_ptr<engine::ChecksumList> m_checksums;
};

// Why `name` cannot be a UDF file identifier, or empty when it can.
std::string nameProblem(std::u16string_view name);
// The name in normalisation form C (sources from macOS come decomposed).
std::u16string composedName(std::u16string_view name);

} // namespace udf
