/*
 * Presents a built UDF volume as an ImageTree, whose image bytes come from a udf::ImageProducer
 * reading the volume in order. Streaming for a write or a comparison runs one producer over a
 * pump. A libburn burn_source instead owns its own producer and pulls from it through the
 * callbacks below. A registry of live UdfFolderTree addresses lets one opaque handle mean either a
 * whole tree or a folder node. Helpers decode a recorded timestamp and derive a volume set prefix
 * from the tree.
 */
#include "engine/UdfImage.h"

#include "engine/udf/ImageProducer.h"

#include <libburn/libburn.h>

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

namespace engine {
namespace {

// Guards liveTrees. Each UdfFolderTree adds its address on construction and removes it on
// destruction, and folderOf() and treeOf() read the set.
std::mutex treesLock;
std::set<const void *> liveTrees;

// What libburn's reader holds: a producer of one pass and the tree that
// hears of failures.
struct SourceState {
    // The tree is not owned here, so it must outlive the burn_source made from it.
    UdfImageTree *tree;
    udf::ImageProducer producer;
    off_t size;
};

int readSource(burn::burn_source *source, unsigned char *buffer, int size)
{
    auto *state = static_cast<SourceState *>(source->data);
    // Reading stops at size: with size 10000, position 8192 and a request of 4096, only 1808 bytes
    // are read. At the end this returns 0.
    const std::uint64_t left = std::uint64_t(state->size) - state->producer.position();
    const int wanted = int(std::min<std::uint64_t>(std::uint64_t(size), left));
    if (wanted == 0)
        return 0;
    std::string error;
    if (!state->producer.read(reinterpret_cast<char *>(buffer), std::uint64_t(wanted), error)) {
        // The failure text is kept on the tree, because libburn only sees the -1.
        state->tree->noteSourceFailure(QString::fromStdString(error));
        return -1;
    }
    return wanted;
}

off_t sourceSize(burn::burn_source *source)
{
    return static_cast<SourceState *>(source->data)->size;
}

int setSourceSize(burn::burn_source *source, off_t size)
{
    // A new size moves the point where readSource() stops returning bytes.
    static_cast<SourceState *>(source->data)->size = size;
    return 1;
}

// Deletes the SourceState, along with its producer, once libburn frees the source.
void freeSource(burn::burn_source *source)
{
    delete static_cast<SourceState *>(source->data);
}

int cancelSource(burn::burn_source *)
{
    // Nothing is held that needs stopping, so cancelling just reports success.
    return 1;
}

} // namespace

UdfFolderTree::UdfFolderTree()
{
    std::lock_guard lock(treesLock);
    liveTrees.insert(this);
}

UdfFolderTree::~UdfFolderTree()
{
    std::lock_guard lock(treesLock);
    liveTrees.erase(this);
}

// A handle that is a live tree stands for that tree's root. Any other handle is taken as a node,
// and it counts only when it is a directory.
udf::Node *UdfFolderTree::folderOf(void *node)
{
    if (!node)
        return nullptr;
    {
        std::lock_guard lock(treesLock);
        if (liveTrees.count(node))
            return &static_cast<UdfFolderTree *>(static_cast<Handle *>(node))->tree->root();
    }
    auto *folder = static_cast<udf::Node *>(node);
    return folder->directory ? folder : nullptr;
}

UdfFolderTree *UdfFolderTree::treeOf(const udf::Node *folder)
{
    // Climbs to the root, then looks for the live tree with that root; if none has it, the result
    // is null.
    while (folder && folder->parent)
        folder = folder->parent;
    std::lock_guard lock(treesLock);
    for (const void *live : liveTrees) {
        auto *tree = static_cast<UdfFolderTree *>(static_cast<Handle *>(const_cast<void *>(live)));
        if (&tree->tree->root() == folder)
            return tree;
    }
    return nullptr;
}

UdfImageTree::UdfImageTree(std::shared_ptr<const udf::Volume> volume)
    : ImageTree(nullptr, nullptr), m_volume(std::move(volume))
{
    m_checksums = m_volume->tree().checksums();
}

bool UdfImageTree::stream(const Sink &sink, QString &error)
{
    return produce(sink, false, error);
}

bool UdfImageTree::streamToCompare(const Reader &, const Sink &sink, QString &error)
{
    return produce(sink, true, error);
}

bool UdfImageTree::produce(const Sink &sink, bool ahead, QString &error)
{
    udf::ImageProducer producer(m_volume);
    // Adapts the producer's std::string error to the QString that the pumps expect.
    const Pull pull = [&](char *buffer, qint64 length, QString &failure) {
        std::string text;
        if (producer.read(buffer, std::uint64_t(length), text))
            return true;
        failure = QString::fromStdString(text);
        return false;
    };
    // Without checksums, a comparison uses pumpAhead() and a write uses pump(); with checksums,
    // both use pumpAhead().
    if (!m_checksums)
        return ahead ? pumpAhead(pull, sink, error) : pump(pull, sink, error);
    // With a checksum list the files are summed where they are read, on
    // pumpAhead()'s own thread, while the bytes are in that core's cache
    // (summing them on another core took a third longer here); this thread
    // meanwhile hands the pieces on.
    m_checksums->sumHere(true);
    const bool ok = pumpAhead(pull, sink, error);
    // Summing is switched back off whether or not the pump succeeded.
    m_checksums->sumHere(false);
    return ok;
}

void *UdfImageTree::createBurnSource(QString &)
{
    // calloc leaves every callback that is not set here null. read_xt is the read callback used.
    auto *source = static_cast<burn::burn_source *>(std::calloc(1, sizeof(burn::burn_source)));
    source->refcount = 1;
    source->version = 1;
    source->read_xt = readSource;
    source->get_size = sourceSize;
    source->set_size = setSourceSize;
    source->free_data = freeSource;
    source->cancel = cancelSource;
    // Each source gets its own producer, starting at the image's first byte and bounded by the
    // image size.
    source->data = new SourceState{this, udf::ImageProducer(m_volume), off_t(size())};
    return source;
}

std::optional<ImageTree::FileExtent> UdfImageTree::fileAt(qint64 block, QString &structure) const
{
    structure.clear();
    // A file's extent starts at kPartitionStart plus its data block within the partition.
    if (const udf::Node *file = m_volume->fileAt(block))
        return FileExtent{QString::fromStdString(file->displayPath()),
                          qint64(udf::kPartitionStart) + qint64(file->dataBlock)};
    const qint64 partition = block - udf::kPartitionStart;
    // Blocks inside the partition but before dataStart() are metadata; anything else outside a
    // file is named as volume descriptors.
    structure = partition >= 0 && partition < m_volume->dataStart()
        ? QCoreApplication::translate("DiscEngine", "the folders and file entries")
        : QCoreApplication::translate("DiscEngine", "the volume descriptors");
    return std::nullopt;
}

udf::Timestamp timestampFromRecord(const unsigned char *record)
{
    udf::Timestamp time;
    // The year is little-endian in two bytes.
    time.year = record[0] | (record[1] << 8);
    time.month = record[2];
    time.day = record[3];
    time.hour = record[4];
    time.minute = record[5];
    time.second = record[6];
    time.centiseconds = record[7];
    // The offset is a 12-bit two's complement number of minutes: 0xFC4 gives -60. Values beyond
    // one day are taken as 0.
    int zone = (record[8] | (record[9] << 8)) & 0x0FFF;
    if (zone & 0x0800)
        zone -= 0x1000;
    if (zone < -1440 || zone > 1440)
        zone = 0;
    // The record holds UTC (time's offset is still 0); the volume shows
    // the local time with its offset.
    udf::Timestamp local = udf::Timestamp::fromUnix(time.toUnix(), zone);
    // The centiseconds are carried over, since fromUnix() gets only the Unix value.
    local.centiseconds = time.centiseconds;
    return local;
}

std::string volumeSetPrefix(const udf::Tree &tree, const udf::Timestamp &time,
                            const std::u16string &label)
{
    // FNV-1a over the label and every name and size, in tree order.
    std::uint32_t digest = 2166136261u;
    auto mix = [&](std::uint64_t value) {
        // Each 64-bit value is mixed as two 32-bit halves, low half first.
        digest = (digest ^ std::uint32_t(value & 0xFFFFFFFF)) * 16777619u;
        digest = (digest ^ std::uint32_t(value >> 32)) * 16777619u;
    };
    for (char16_t unit : label)
        mix(unit);
    // Walks the tree from an explicit stack, so the order is the same for the same tree and no
    // recursion is needed.
    std::vector<const udf::Node *> pending{&tree.root()};
    while (!pending.empty()) {
        const udf::Node *node = pending.back();
        pending.pop_back();
        for (char16_t unit : node->name)
            mix(unit);
        mix(node->size);
        for (const auto &child : node->children)
            pending.push_back(child.get());
    }
    // Sixteen hex digits plus the NUL. The Unix time is cut to 32 bits, then the digest follows.
    char text[17];
    std::snprintf(text, sizeof text, "%08X%08X", std::uint32_t(time.toUnix()), digest);
    return text;
}

} // namespace engine
