#pragma once

#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// An image file written front to back in large pieces, as an image
// recorder writes its disc.
//
// Written `direct`, the pieces go to the disk without passing through the
// page cache (O_DIRECT): filling gigabytes of fresh cache pages costs more
// than the disk itself on many machines, the cache then has to be written
// out anyway, and it pushes out what other programs had cached. Where the
// file system refuses it, or a piece's address or memory is not aligned as
// it requires (a session that starts inside a disk block), the file goes on
// through the cache, and so does the part of a piece after its last whole
// block (the image's very end): every byte is written either way. An image
// read back at once (verification) is better written through the cache,
// where the comparison finds it.
//
// Pieces handed over with queue() are written behind the caller's back, on
// a thread of the file's own: a direct write waits for the disk, and the
// caller meanwhile produces the next pieces (reads sources, sums them).
class ImageFile {
public:
    // The alignment pieces, their memory and their file offsets need for
    // direct writes.
    static constexpr qint64 kDirectAlignment = 4096;
    // Memory aligned for direct writes, at least `bytes` long; throws
    // std::bad_alloc when there is none.
    using AlignedMemory = std::unique_ptr<char, void (*)(void *)>;
    static AlignedMemory alignedMemory(qint64 bytes);

    ImageFile() = default;
    ~ImageFile();
    ImageFile(const ImageFile &) = delete;
    ImageFile &operator=(const ImageFile &) = delete;

    // Opens `path` for writing from byte `offset` on, creating it when it is
    // missing and keeping what it holds elsewhere.
    bool open(const QString &path, qint64 offset, bool direct, QString &error);
    // Writes all of `data`; false with `error` set when the disk refuses.
    // Not mixed with queue().
    bool write(const char *data, qint64 length, QString &error);
    // Copies `data` for the writing thread and returns once it has room for
    // it (a few pieces ahead of the disk). False with `error` set when an
    // earlier piece could not be written.
    bool queue(const char *data, qint64 length, QString &error);
    // Writes what is queued, then closes the file; false when a piece could
    // not be written or the system reports a late write error. Pieces still
    // queued when the object goes without close() (a cancel) are dropped.
    bool close(QString &error);

    // Whether pieces still go past the cache.
    bool isDirect() const { return m_direct; }

private:
    struct Piece {
        AlignedMemory memory{nullptr, nullptr};
        qint64 capacity = 0;
        qint64 length = 0;
    };
    // Queued bytes are written this many at a time (the disk takes a few
    // large writes faster than many small ones: 2 GiB in 1 MiB writes took
    // 3.1-3.4 s here, in 4 MiB writes 2.7-2.9 s), by a thread that holds
    // at most kPiecesAhead of them.
    static constexpr qint64 kQueuedPiece = 4 << 20;
    static constexpr std::size_t kPiecesAhead = 3;

    void stopDirect();
    QString failure(int errorNumber) const;
    void writeQueued();
    void handOver(); // the piece being filled goes to the writing thread
    void stopWriting(bool drain);

    QString m_path;
    int m_descriptor = -1;
    bool m_direct = false;

    std::mutex m_lock;
    std::condition_variable m_queued;   // the writer waits for a piece
    std::condition_variable m_written;  // the caller waits for room
    Piece m_filling;                    // the caller's side: gathering
    std::deque<Piece> m_waiting;        // in file order
    std::vector<Piece> m_spare;
    std::size_t m_pieces = 0;           // pieces made so far
    bool m_stopping = false;
    bool m_drain = false;
    QString m_failure;                  // the first piece that failed
    std::thread m_writer;
};

} // namespace engine
