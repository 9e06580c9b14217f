/*
 * Builds the in-memory tree of folders and files for a volume. addFolder and addFile normalise a
 * name to NFC, reject any name nameProblem objects to, and attach the new node under its parent;
 * addFile also checks that the source is a readable regular file and records its size,
 * modification time and owner-execute bit. Consecutive files from the same source folder share one
 * folder string. addChecksumList is meant to come after the last file: it walks the tree depth
 * first to register every file with a ChecksumList, then appends the list's own node at the root.
 */
#include "engine/udf/Tree.h"

#include "engine/ChecksumList.h"
#include "engine/SourceFolder.h"

#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace udf {

std::string Node::displayPath() const
{
    // Only the root lacks a parent, so it alone is "/".
    if (!parent)
        return "/";
    std::u16string path;
    // Climbs to the root, prepending "/" and each name: file "b" in folder "a" gives "/a/b". The
    // root's empty name is never added because the loop stops at the node without a parent.
    for (const Node *node = this; node->parent; node = node->parent)
        path = u"/" + node->name + path;
    return QString::fromStdU16String(path).toStdString();
}

std::string Node::sourcePath() const
{
    // A file added without a folder passes an empty folder, and its whole path is then in
    // sourceName.
    return engine::SourceFolder::joined(sourceFolder ? *sourceFolder : std::string_view(),
                                        sourceName);
}

Tree::Tree() : m_root(std::make_unique<Node>())
{
    // The root is a folder with an empty name; addChecksumList and the planner start from it.
    m_root->directory = true;
}

std::u16string composedName(std::u16string_view name)
{
    // Nothing below U+0300 (ASCII, Latin-1, Latin Extended, IPA) decomposes
    // or combines with what follows it, so a name of only those is composed
    // already; most names are, and a compilation of 100,000 files spares as
    // many trips through QString.
    if (std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x300; }))
        return std::u16string(name);
    // Names with any unit at or above U+0300 go through Qt's NFC normalisation.
    return QString::fromUtf16(name.data(), qsizetype(name.size()))
        .normalized(QString::NormalizationForm_C)
        .toStdU16String();
}

std::string nameProblem(std::u16string_view name)
{
    if (name.empty())
        return "the name is empty";
    if (name == u"." || name == u"..")
        return "\".\" and \"..\" cannot be names";
    // Checks UTF-16 units one by one; any surrogate unit means a character outside the BMP, so it
    // is refused without decoding the pair.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i];
        if (unit == u'/')
            return "the name contains \"/\"";
        if (unit < 0x20)
            return "the name contains a control character";
        if (unit == 0xFEFF || unit == 0xFFFE)
            return "the name contains a byte order mark";
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return "the name contains a character outside the Basic Multilingual Plane, "
                   "which many UDF readers cannot show";
    }
    // The limit applies to the encoded form: one compression ID byte plus one byte per character
    // for ID 8 or two for ID 16, so 254 Latin or 127 other characters make exactly 255 bytes.
    if (cs0(name).size() > kMaxCs0Bytes)
        return "the name is too long for UDF (254 Latin characters or 127 others at most)";
    return {};
}

Node *Tree::attach(Node &parent, std::unique_ptr<Node> node)
{
    // The parent link is set before ownership moves; the returned pointer stays valid only as long
    // as the parent owns the node.
    node->parent = &parent;
    parent.children.push_back(std::move(node));
    return parent.children.back().get();
}

Node *Tree::addFolder(Node &parent, std::u16string name, std::string &error)
{
    auto node = std::make_unique<Node>();
    node->name = composedName(name);
    node->directory = true;
    node->modified = 0;
    if (const std::string problem = nameProblem(node->name); !problem.empty()) {
        // Set only so displayPath can name the rejected path; the parent's children are untouched
        // and the node is freed on return.
        node->parent = &parent;
        error = node->displayPath() + ": " + problem;
        return nullptr;
    }
    return attach(parent, std::move(node));
}

Node *Tree::addFile(Node &parent, std::u16string name, const std::string &source,
                    std::string &error, engine::SourceFolder *lookups, const struct stat *examined)
{
    auto node = std::make_unique<Node>();
    node->name = composedName(name);
    // Set before the name check so the error can show the full path of the rejected file.
    node->parent = &parent;
    if (const std::string problem = nameProblem(node->name); !problem.empty()) {
        error = node->displayPath() + ": " + problem;
        return nullptr;
    }
    // Opening proves the file can be read, not just that it exists. A pipe
    // or device must never block the assembly: O_NONBLOCK returns at once,
    // and the type check below refuses it.
    struct stat facts {};
    // A caller that already ran stat(2) saves the open and close here.
    if (examined) {
        facts = *examined;
    } else {
        const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
        // With a SourceFolder the open goes through it, otherwise straight to the path.
        const int descriptor = lookups ? lookups->open(source, flags) : ::open(source.c_str(), flags);
        // The message is built before close, so close cannot change the errno it reports.
        if (descriptor < 0 || ::fstat(descriptor, &facts) != 0) {
            error = source + ": " + std::strerror(errno);
            if (descriptor >= 0)
                ::close(descriptor);
            return nullptr;
        }
        ::close(descriptor);
    }
    // Directories, pipes and devices all end here, including one opened with O_NONBLOCK above.
    if (!S_ISREG(facts.st_mode)) {
        error = source + ": not a regular file";
        return nullptr;
    }
    // Its folder shared with the sibling added before it, which in a
    // folder added from the disk is every file but the first.
    const auto [folder, sourceName] = engine::SourceFolder::split(source);
    if (!folder.empty()) {
        // Only the last child is compared, so the string is shared only while files of one folder
        // arrive one after another.
        const Node *sibling = parent.children.empty() ? nullptr : parent.children.back().get();
        node->sourceFolder = sibling && sibling->sourceFolder && *sibling->sourceFolder == folder
            ? sibling->sourceFolder
            : std::make_shared<const std::string>(folder);
    }
    node->sourceName = sourceName;
    // Size, time and executable bit are captured now; later changes to the source are not seen by
    // the tree.
    node->size = std::uint64_t(facts.st_size);
    node->modified = facts.st_mtim.tv_sec;
    node->executable = (facts.st_mode & S_IXUSR) != 0;
    return attach(parent, std::move(node));
}

namespace {

void listFiles(Node &folder, engine::ChecksumList &list)
{
    // Depth first in the children's current order; each file's index in the list goes to
    // checksumEntry, and substr(1) drops the leading "/".
    for (const auto &child : folder.children) {
        if (child->directory)
            listFiles(*child, list);
        else
            child->checksumEntry =
                list.add(child->displayPath().substr(1), child->sourcePath(), child->size);
    }
}

} // namespace

bool Tree::addChecksumList(std::int64_t modified, std::string &error)
{
    const std::u16string name = u"SHA256SUMS";
    // A second call fails, leaving the existing list in place.
    if (m_checksums) {
        error = "the tree has a checksum list already";
        return false;
    }
    // UDF tells names apart regardless of case.
    const auto sameName = [&](const std::u16string &other) {
        // Upper-cases ASCII letters of the existing name and compares with "SHA256SUMS", which is
        // upper-case already, so "sha256sums" or "Sha256Sums" also clash.
        return std::equal(other.begin(), other.end(), name.begin(), name.end(),
                          [](char16_t a, char16_t b) { return (a >= u'a' && a <= u'z' ? a - 32 : a) == b; });
    };
    for (const auto &child : m_root->children)
        if (sameName(child->name)) {
            // Only the clashing name is reported as the error text.
            error = "SHA256SUMS";
            return false;
        }
    // The list is filled before its own node is attached, so it never lists itself.
    m_checksums = std::make_shared<engine::ChecksumList>();
    listFiles(*m_root, *m_checksums);
    auto node = std::make_unique<Node>();
    node->name = name;
    // The node's size is the list's size at this moment, which is why no file may be added
    // afterwards.
    node->size = m_checksums->size();
    node->modified = modified;
    node->checksumList = true;
    attach(*m_root, std::move(node));
    return true;
}

} // namespace udf
