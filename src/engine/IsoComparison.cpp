/*
 * Rebuilds an ISO 9660 image for a comparison from its sources and bytes kept from the write,
 * without a second libisofs pass. During the write, KeptStructures takes the pass's bytes in order
 * between begin() and finish(), keeping the head up to the first file and a fixed tail, or nothing
 * when the pass was cut short or the head too long. DirectPass::covers() checks that the file
 * extents and the kept bytes account for every block. DirectPass::next() then walks the extents in
 * order, reading each file's stream front to back and filling the gaps from the kept bytes.
 */
#include "engine/IsoComparison.h"

#include "engine/ImageTree.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

#include <libisofs/libisofs.h>

namespace engine {
namespace {

// A head longer than this (the folders of more than about 130,000 files) is
// not kept: the comparison then produces the image again, as it does for a
// pass nobody kept. Planning reads the head into a second libisofs tree,
// which costs about as much memory again.
constexpr qint64 kHeadLimit = 32 << 20;

QString notProducedText()
{
    return QCoreApplication::translate("DiscEngine", "The image could not be produced");
}

} // namespace

// Climbs parents and prepends each name until the parent is null or the node itself; "b" inside
// folder "a" gives "/a/b". Without a node, the path learned from the disc is returned.
QString IsoExtent::pathOnDisc() const
{
    if (!node)
        return path;
    QString found;
    for (IsoNode *at = node;;) {
        IsoNode *parent = reinterpret_cast<IsoNode *>(iso_node_get_parent(at));
        if (!parent || parent == at) // the root
            break;
        found.prepend(QLatin1Char('/') + QString::fromUtf8(iso_node_get_name(at)));
        at = parent;
    }
    return found;
}

// Only file nodes have a stream; for any other node this is null, and covers() then refuses the
// extent.
iso_stream *IsoExtent::stream() const
{
    return node && iso_node_get_type(node) == LIBISO_FILE
        ? iso_file_get_stream(reinterpret_cast<IsoFile *>(node))
        : nullptr;
}

void KeptStructures::begin(qint64 size, qint64 tail)
{
    m_head = {};
    m_headLimit = std::min(size, kHeadLimit);
    m_limited = false;
    m_tooLong = false;
    // The tail starts on a block boundary: with size 10,000 and tail 3,000, 7,000 rounds down to
    // 6,144, so 3,856 bytes are kept.
    m_tailStart = std::max<qint64>(0, size - tail) / 2048 * 2048;
    m_tail = QByteArray(size - m_tailStart, Qt::Uninitialized);
    m_complete = false;
}

void KeptStructures::take(const char *data, qint64 offset, qint64 length, bool filesBegun, qint64 ahead)
{
    // Once the first file is open, every structure before it has been
    // produced, and the producer is at most `ahead` bytes beyond these.
    if (filesBegun && !m_limited) {
        m_limited = true;
        m_headLimit = std::min(m_headLimit, offset + length + ahead);
    }
    // The head grows only from contiguous pieces, and a piece crossing the limit is cut at it.
    if (!m_tooLong && offset == m_head.size() && offset < m_headLimit)
        m_head.append(data, std::min(length, m_headLimit - offset));
    // Filling the whole limit before any file opened means the structures run longer; the head is
    // dropped, and m_tooLong stops it from starting again.
    if (!m_limited && m_head.size() == kHeadLimit) {
        m_tooLong = true;
        m_head = {};
    }
    const qint64 end = offset + length;
    // A piece may straddle the tail's start; only its part from there on is copied.
    if (end > m_tailStart) {
        const qint64 from = std::max(offset, m_tailStart);
        std::memcpy(m_tail.data() + (from - m_tailStart), data + (from - offset), size_t(end - from));
    }
}

void KeptStructures::finish(bool whole)
{
    m_complete = whole && !m_tooLong;
    if (m_complete) {
        // Frees the spare capacity the appends reserved.
        m_head.squeeze();
    } else {
        m_head = {};
        m_tail = {};
    }
}

bool KeptStructures::copy(qint64 offset, char *out, qint64 length) const
{
    if (!m_complete)
        return false;
    // A range may run from the head into the tail; any byte outside both fails the copy.
    while (length > 0) {
        qint64 step = 0;
        if (offset < m_head.size()) {
            step = std::min(length, m_head.size() - offset);
            std::memcpy(out, m_head.constData() + offset, size_t(step));
        } else if (offset >= m_tailStart && offset < m_tailStart + m_tail.size()) {
            step = std::min(length, m_tailStart + m_tail.size() - offset);
            std::memcpy(out, m_tail.constData() + (offset - m_tailStart), size_t(step));
        } else {
            return false;
        }
        out += step;
        offset += step;
        length -= step;
    }
    return true;
}

DirectPass::~DirectPass()
{
    closeFile();
}

void DirectPass::closeFile()
{
    if (m_open)
        iso_stream_close(m_open);
    m_open = nullptr;
}

bool DirectPass::covers(const std::vector<IsoExtent> &extents, const KeptStructures &kept, qint64 size)
{
    const auto held = [&](qint64 fromBlock, qint64 toBlock) {
        const qint64 from = fromBlock * 2048, to = toBlock * 2048;
        // A gap is kept when it ends within the head or starts in the tail, or when the head
        // reaches the tail.
        return to <= kept.headEnd() || from >= kept.tailStart() || kept.headEnd() >= kept.tailStart();
    };
    const qint64 blocks = (size + 2047) / 2048;
    qint64 next = 0;
    for (const IsoExtent &extent : extents) {
        // Extents must ascend without overlap, and each must have a stream.
        if (!extent.stream() || extent.first < next)
            return false;
        if (extent.first > next && !held(next, extent.first))
            return false;
        next = extent.first + extent.blocks;
    }
    return next <= blocks && (next == blocks || held(next, blocks));
}

bool DirectPass::next(char *out, qint64 length, QString &error)
{
    const qint64 end = m_position + length;
    while (m_position < end) {
        const qint64 block = m_position / 2048;
        // The cursor only moves forward, so calls must ask for consecutive ranges.
        while (m_cursor < m_extents.size()
               && m_extents[m_cursor].first + m_extents[m_cursor].blocks <= block)
            ++m_cursor;
        char *into = out + (length - (end - m_position));
        if (m_cursor < m_extents.size() && m_extents[m_cursor].first <= block) {
            const IsoExtent &extent = m_extents[m_cursor];
            iso_stream *stream = extent.stream();
            const qint64 stop = std::min(end, (extent.first + extent.blocks) * 2048);
            // The byte within the file: an extent with first 100 and offset 0, at block 102, gives
            // 4096.
            const qint64 fileAt = (extent.offset + block - extent.first) * 2048 + m_position % 2048;
            // The rest of the file's last block is zeros.
            const qint64 data = std::clamp<qint64>(qint64(iso_stream_get_size(stream)) - fileAt, 0,
                                                   stop - m_position);
            if (data > 0 && !readFile(stream, fileAt, into, data, error))
                return false;
            std::memset(into + data, 0, size_t(stop - m_position - data));
            m_position = stop;
            continue;
        }
        // A gap stops where the next extent begins.
        const qint64 stop = m_cursor < m_extents.size() ? std::min(end, m_extents[m_cursor].first * 2048) : end;
        if (!m_kept.copy(m_position, into, stop - m_position)) {
            error = notProducedText();
            return false;
        }
        m_position = stop;
    }
    return true;
}

bool DirectPass::readFile(iso_stream *stream, qint64 at, char *out, qint64 length, QString &error)
{
    // Prefers the failure recorded by the stream's own reader, which names the source.
    const auto failed = [&] {
        error = m_owner.takeSourceFailure();
        if (error.isEmpty())
            error = notProducedText();
        return false;
    };
    if (m_open != stream) {
        closeFile();
        // A stream can only be started at its first byte, and it must then be read on without
        // jumps.
        if (at != 0 || iso_stream_open(stream) < 0)
            return failed();
        m_open = stream;
        m_openAt = 0;
    }
    if (at != m_openAt)
        return failed();
    while (length > 0) {
        // Each read asks for at most 1 GiB, so the count fits the int it returns.
        const int got = iso_stream_read(m_open, out, size_t(std::min<qint64>(length, 1 << 30)));
        if (got <= 0)
            return failed();
        out += got;
        length -= got;
        m_openAt += got;
    }
    // Closing after the last byte means the next extent's stream opens afresh.
    if (m_openAt >= qint64(iso_stream_get_size(m_open)))
        closeFile();
    return true;
}

} // namespace engine
