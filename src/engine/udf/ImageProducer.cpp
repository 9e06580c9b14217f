/*
 * Streams a planned volume's image in order, splitting each request across four regions: header
 * sectors before the partition, generated metadata, file data, and a tail that ends in an anchor
 * block. read() chooses the region from m_position and asks the matching helper for at most the
 * bytes left before that region's end. It then advances buffer, length and position by what the
 * helper returned. The metadata item and file cursors only move forward, and no source descriptor
 * is ever seeked, so bytes must be asked for in ascending order. File data goes straight from the
 * open source into the caller's buffer, hashed on the way when the file has a checksum entry.
 */
#include "engine/udf/ImageProducer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace udf {
namespace {

// Files up to this size are taken in one or two reads; read-ahead advice
// would cost them more than it saves.
constexpr std::uint64_t kSmallFile = 1u << 20;
// A summed file is read this much at a time, each read summed at once,
// while its bytes are still in the processor's cache.
constexpr std::uint64_t kSummedRead = 256u << 10;

// A sector number s starts at byte s * kBlock of the image.
constexpr std::uint64_t bytesAt(std::uint64_t sector)
{
    return sector * kBlock;
}

} // namespace

ImageProducer::ImageProducer(std::shared_ptr<const Volume> volume) : m_volume(std::move(volume)) {}

// An open source file is closed here when production stops before its last byte.
ImageProducer::~ImageProducer()
{
    closeFile();
}

bool ImageProducer::read(char *buffer, std::uint64_t length, std::string &error)
{
    // Region bounds as absolute byte offsets: the header ends where the partition starts, metadata
    // runs dataStart blocks into the partition, file data runs to partitionBlocks, and the tail
    // follows.
    const std::uint64_t headerEnd = bytesAt(kPartitionStart);
    const std::uint64_t metaEnd = bytesAt(kPartitionStart + std::uint64_t(m_volume->dataStart()));
    const std::uint64_t dataEnd = bytesAt(kPartitionStart + std::uint64_t(m_volume->partitionBlocks()));
    // Clamping makes a request past the end yield only the bytes left; at the end length becomes
    // zero, nothing is written and the call still returns true.
    length = std::min(length, m_volume->sizeInBytes() - m_position);
    while (length > 0) {
        std::uint64_t produced = 0;
        // Each helper stops at its region's bound, so one call crossing regions takes several
        // passes; metadata and file helpers may return less still, ending at an item's or file's
        // end.
        if (m_position < headerEnd)
            produced = fromHeader(buffer, std::min(length, headerEnd - m_position));
        else if (m_position < metaEnd)
            produced = fromMetadata(buffer, std::min(length, metaEnd - m_position));
        else if (m_position < dataEnd) {
            // On failure the position is not advanced; bytes already copied in earlier passes stay
            // in the buffer.
            if (!fromFiles(buffer, std::min(length, dataEnd - m_position), produced, error))
                return false;
        } else
            produced = fromTail(buffer, length);
        buffer += produced;
        length -= produced;
        m_position += produced;
    }
    return true;
}

std::uint64_t ImageProducer::fromHeader(char *out, std::uint64_t length)
{
    // Header sectors are generated on first entry into the region only.
    if (m_header.empty())
        m_header = m_volume->headerSectors();
    // The header begins at image offset 0, so the position indexes the copy directly.
    std::memcpy(out, m_header.data() + m_position, length);
    // The copy is released once its last byte has been produced.
    if (m_position + length == m_header.size())
        m_header = {};
    return length;
}

std::uint64_t ImageProducer::fromMetadata(char *out, std::uint64_t length)
{
    const auto &items = m_volume->metadata();
    // Offsets inside the metadata region are measured from the partition start, as item blocks
    // are.
    const std::uint64_t offset = m_position - bytesAt(kPartitionStart);
    // Skips every item whose last byte lies before the offset; items are taken in block order and
    // the cursor never moves back. An item at block 2 with 3 blocks ends at bytesAt(5), so an
    // offset of exactly bytesAt(5) moves on.
    while (bytesAt(std::uint64_t(items[m_metaIndex].block) + items[m_metaIndex].blocks) <= offset)
        ++m_metaIndex;
    const MetaItem &item = items[m_metaIndex];
    // An item is generated once and kept until the cursor moves past it, so an item split over
    // several read() calls is not rebuilt; the SIZE_MAX start forces the first build.
    if (m_metaBytesIndex != m_metaIndex) {
        m_metaBytes = m_volume->metaBytes(item);
        m_metaBytesIndex = m_metaIndex;
    }
    const std::uint64_t within = offset - bytesAt(item.block);
    // Stopping at the item's end lets the next pass of read() find the next item.
    const std::uint64_t count = std::min(length, m_metaBytes.size() - within);
    std::memcpy(out, m_metaBytes.data() + within, count);
    return count;
}

bool ImageProducer::fromFiles(char *out, std::uint64_t length, std::uint64_t &produced, std::string &error)
{
    const auto &files = m_volume->files();
    // The partition-relative block holding the current position, compared with each file's
    // dataBlock.
    const std::uint64_t block = (m_position - bytesAt(kPartitionStart)) / kBlock;
    // Empty files take no blocks; skip them and every file already passed.
    while (files[m_fileIndex]->size == 0
           || files[m_fileIndex]->dataBlock + blocksFor(files[m_fileIndex]->size) <= block) {
        // Closing before moving on keeps at most one source open.
        closeFile();
        ++m_fileIndex;
    }
    const Node &file = *files[m_fileIndex];
    // Offset inside the file's blocks; at or past file.size it lies in the zero padding of the
    // last block.
    const std::uint64_t within = m_position - bytesAt(kPartitionStart + std::uint64_t(file.dataBlock));
    const auto &sums = m_volume->tree().checksums();
    // A node flagged checksumList takes its bytes from the checksum list's own read at the same
    // offset, with no source file opened.
    if (within < file.size && file.checksumList) {
        produced = std::min(length, file.size - within);
        return sums->read(within, out, produced, error);
    }
    if (within < file.size) {
        // Hashing needs both an entry for this file and a checksum list in the tree.
        const bool summed = file.checksumEntry >= 0 && sums;
        // A file is opened at its first byte, so beginFile precedes every piece of it. Reads then
        // run forward in step with within, so the descriptor's own offset needs no seek.
        if (m_descriptor < 0) {
            if (!openFile(file, error))
                return false;
            if (summed)
                sums->beginFile(file.checksumEntry);
        }
        const std::uint64_t wanted = std::min(length, file.size - within);
        // Unsummed data is taken up to 1 GiB per read call.
        const std::uint64_t readStep = summed ? kSummedRead : 1u << 30;
        std::uint64_t got = 0;
        while (got < wanted) {
            const std::size_t step = std::size_t(std::min(wanted - got, readStep));
            const ssize_t count = ::read(m_descriptor, out + got, step);
            // An interrupted read is retried with the same step.
            if (count < 0 && errno == EINTR)
                continue;
            // A zero return means the source ended before the size it was planned with.
            if (count <= 0) {
                error = file.sourcePath() + ": "
                    + (count < 0 ? std::string(std::strerror(errno))
                                 : std::string("the file became shorter after it was added"));
                return false;
            }
            // Pieces are hashed in the order read, right after each read lands.
            if (summed)
                sums->hashPiece(out + got, std::size_t(count));
            got += std::uint64_t(count);
        }
        produced = got;
        // The hash is closed only once the file's last byte is read; a file spread over several
        // read() calls keeps it open in between.
        if (summed && within + got == file.size)
            sums->endFile();
        return true;
    }
    // The rest of the file's last block.
    const std::uint64_t padding = std::min(length, blocksFor(file.size) * kBlock - within);
    std::memset(out, 0, padding);
    produced = padding;
    return true;
}

std::uint64_t ImageProducer::fromTail(char *out, std::uint64_t length)
{
    // The last block of the image holds the anchor; everything from the end of file data up to it
    // is zeros.
    const std::uint64_t anchorAt = m_volume->sizeInBytes() - kBlock;
    if (m_position < anchorAt) {
        const std::uint64_t zeros = std::min(length, anchorAt - m_position);
        std::memset(out, 0, zeros);
        return zeros;
    }
    // The anchor is generated afresh on each call that reaches it.
    const std::vector<std::uint8_t> anchor = m_volume->lastAnchor();
    const std::uint64_t count = std::min(length, kBlock - (m_position - anchorAt));
    std::memcpy(out, anchor.data() + (m_position - anchorAt), count);
    return count;
}

bool ImageProducer::openFile(const Node &file, std::string &error)
{
    struct stat facts {};
    engine::SourceFolder::Found found {};
    // A node without a source folder passes an empty view.
    const std::string_view folder = file.sourceFolder ? *file.sourceFolder : std::string_view();
    // openAsAdded reports through `found` how the source compares with its planned size; each
    // failure kind below gets its own message, and `facts` supplies the current size for a resize.
    m_descriptor =
        m_sources.openAsAdded(folder, file.sourceName.c_str(), off_t(file.size), facts, found);
    if (found == engine::SourceFolder::Found::Unopened)
        error = file.sourcePath() + ": " + std::strerror(errno);
    else if (found == engine::SourceFolder::Found::NotAFile)
        error = file.sourcePath() + ": not a regular file any more";
    else if (found == engine::SourceFolder::Found::Resized)
        error = file.sourcePath() + ": the file changed size after it was added ("
            + std::to_string(file.size) + " bytes then, " + std::to_string(facts.st_size) + " now)";
    // A negative descriptor is failure whatever `found` reported.
    if (m_descriptor < 0)
        return false;
    if (file.size > kSmallFile) // a smaller file is taken in one read
        ::posix_fadvise(m_descriptor, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

void ImageProducer::closeFile()
{
    // Resetting to -1 lets the destructor and the skip loop call this any number of times.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

} // namespace udf
