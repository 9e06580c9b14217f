/*
 * Writes an image file front to back, going past the page cache with O_DIRECT where it can and
 * falling back to the cache when the file system, the offset, the memory address or a length's
 * tail refuses it. write() loops until every byte is down. queue() gathers bytes into aligned
 * pieces that handOver() gives to a writing thread, started on the first queue(), which writes
 * them in order and returns each emptied piece to a spare list. The first failure is kept and
 * reported by later queue() calls and by close(), which hands over the last partial piece and
 * drains the queue.
 */
#include "engine/ImageFile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <fcntl.h>
#include <unistd.h>

namespace engine {

ImageFile::~ImageFile()
{
    // Stops without draining: pieces still waiting are dropped, and the thread is joined before
    // the descriptor closes.
    stopWriting(false);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

ImageFile::AlignedMemory ImageFile::alignedMemory(qint64 bytes)
{
    // Whole alignment units, as aligned_alloc wants them.
    const qint64 rounded = (bytes + kDirectAlignment - 1) / kDirectAlignment * kDirectAlignment;
    // For example 5000 bytes round up to 8192, two whole units.
    AlignedMemory memory(
        static_cast<char *>(std::aligned_alloc(size_t(kDirectAlignment), size_t(rounded))),
        &std::free);
    if (!memory)
        throw std::bad_alloc();
    return memory;
}

QString ImageFile::failure(int errorNumber) const
{
    return QCoreApplication::translate("DiscEngine", "Cannot write the image %1: %2")
        .arg(m_path, QString::fromLocal8Bit(std::strerror(errorNumber)));
}

bool ImageFile::open(const QString &path, qint64 offset, bool direct, QString &error)
{
    m_path = path;
    const QByteArray encoded = QFile::encodeName(path);
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    m_direct = direct;
    m_descriptor = direct ? ::open(encoded.constData(), flags | O_DIRECT, 0644) : -1;
    if (m_descriptor < 0) { // not asked, or the file system cannot
        m_direct = false;
        m_descriptor = ::open(encoded.constData(), flags, 0644);
    }
    if (m_descriptor < 0 || ::lseek(m_descriptor, off_t(offset), SEEK_SET) != off_t(offset)) {
        error = failure(errno);
        return false;
    }
    // An offset off alignment makes every later file offset unaligned too, so direct writing ends
    // before the first write.
    if (offset % kDirectAlignment != 0)
        stopDirect();
    return true;
}

void ImageFile::stopDirect()
{
    if (!m_direct)
        return;
    m_direct = false;
    const int flags = ::fcntl(m_descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(m_descriptor, F_SETFL, flags & ~O_DIRECT);
}

bool ImageFile::write(const char *data, qint64 length, QString &error)
{
    while (length > 0) {
        qint64 chunk = length;
        if (m_direct) {
            // Memory off alignment cannot go direct at all; a length off
            // alignment goes direct up to its last whole unit, the rest
            // (the image's very end) through the cache.
            if (reinterpret_cast<std::uintptr_t>(data) % kDirectAlignment != 0)
                stopDirect();
            else if (length % kDirectAlignment != 0)
                chunk = length / kDirectAlignment * kDirectAlignment;
            // With aligned memory and length 10000, the first chunk is 8192; the remaining 1808
            // round down to 0, so direct ends and they go through the cache.
            if (chunk == 0) {
                stopDirect();
                chunk = length;
            }
        }
        const ssize_t written = ::write(m_descriptor, data, size_t(chunk));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EINVAL && m_direct) {
            // A file system that takes O_DIRECT at open but not for this
            // write; nothing was written, the cache takes it.
            stopDirect();
            continue;
        }
        // A write that returns zero bytes is reported as a full disk.
        if (written <= 0) {
            error = failure(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

bool ImageFile::queue(const char *data, qint64 length, QString &error)
{
    if (length <= 0)
        return true;
    // Small pieces gather into one of kQueuedPiece bytes: the disk takes a
    // few large writes faster than many small ones.
    if (m_filling.length > 0 && m_filling.length + length > m_filling.capacity)
        handOver();
    // At most kPiecesAhead pieces are ever made; once made, the caller waits here for the thread
    // to return one, or for a failure. After stopWriting() no new thread is started.
    if (m_filling.length == 0) {
        std::unique_lock lock(m_lock);
        if (!m_writer.joinable() && !m_stopping)
            m_writer = std::thread([this] { writeQueued(); });
        m_written.wait(lock, [&] {
            return !m_failure.isEmpty() || !m_spare.empty() || m_pieces < kPiecesAhead;
        });
        if (m_spare.empty()) {
            ++m_pieces;
        } else {
            m_filling = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    {
        std::lock_guard lock(m_lock);
        if (!m_failure.isEmpty()) {
            error = m_failure;
            return false;
        }
    }
    // A single call longer than a piece gets a piece of its own length, so data is never split
    // between pieces; a spare keeps its larger memory for reuse.
    const qint64 wanted = std::max(kQueuedPiece, length);
    if (m_filling.capacity < wanted) {
        m_filling.memory = alignedMemory(wanted);
        m_filling.capacity = wanted;
    }
    std::memcpy(m_filling.memory.get() + m_filling.length, data, size_t(length));
    m_filling.length += length;
    // For example 3 MiB then 2 MiB: the second call would overflow 4 MiB, so the 3 MiB goes first
    // and the 2 MiB starts a new piece.
    if (m_filling.length >= kQueuedPiece)
        handOver();
    return true;
}

void ImageFile::handOver()
{
    if (m_filling.length == 0)
        return;
    {
        std::lock_guard lock(m_lock);
        m_waiting.push_back(std::move(m_filling));
    }
    m_filling = Piece();
    m_queued.notify_one();
}

void ImageFile::writeQueued()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_queued.wait(lock, [&] { return m_stopping || !m_waiting.empty(); });
        // Without drain this returns with pieces still waiting; with drain it ends only once the
        // queue is empty.
        if (m_waiting.empty() || (m_stopping && !m_drain))
            return;
        Piece piece = std::move(m_waiting.front());
        m_waiting.pop_front();
        // After a failure, later pieces are skipped but still recycled, so a caller waiting for
        // room wakes and sees the failure.
        const bool failed = !m_failure.isEmpty();
        lock.unlock();
        QString error;
        const bool wrote = failed || write(piece.memory.get(), piece.length, error);
        lock.lock();
        if (!wrote && m_failure.isEmpty())
            m_failure = error;
        piece.length = 0;
        m_spare.push_back(std::move(piece));
        m_written.notify_one();
    }
}

void ImageFile::stopWriting(bool drain)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_writer.joinable())
            return;
        m_stopping = true;
        m_drain = drain;
    }
    m_queued.notify_one();
    m_writer.join();
}

bool ImageFile::close(QString &error)
{
    handOver();
    stopWriting(true);
    const int descriptor = m_descriptor;
    m_descriptor = -1;
    // The descriptor is cleared first so the destructor cannot close it again; EINTR from close is
    // not counted as an error.
    const int closeError = descriptor >= 0 && ::close(descriptor) != 0 && errno != EINTR ? errno : 0;
    // A piece that failed is the first thing that went wrong.
    if (!m_failure.isEmpty())
        error = m_failure;
    else if (closeError != 0)
        error = failure(closeError);
    return m_failure.isEmpty() && closeError == 0;
}

} // namespace engine
