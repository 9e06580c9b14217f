#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

struct Iso_Node;
struct iso_stream;

namespace engine {

class ImageTree;

// Where one piece of a file's data lies, in blocks from the image's start.
struct IsoExtent {
    qint64 first = 0;
    qint64 blocks = 0;
    qint64 offset = 0; // blocks of the file before this piece
    QString path;     // learned from a disc; empty where `node` tells it
    // The tree's own node of the file, where the extent was matched to it.
    Iso_Node *node = nullptr;

    QString pathOnDisc() const;
    iso_stream *stream() const;
};

// The parts of an ISO 9660 image that are not file data, kept from the pass
// that wrote it: its head (volume descriptors, path tables, folders) and
// its tail (libisofs' MD5 records, padding). Verifying an image written a
// moment ago then needs no second libisofs pass, whose handing over of
// every block costs more than reading the image and the sources: the
// files are compared with their sources, the rest with what was written.
//
// The head is kept until libisofs opens the first file, plus what its ring
// may hold ahead of the reader; the tail is the image's last bytes. What
// lies between is expected to be file data; whether it is, is learned from
// the kept head after the write (see IsoTree).
class KeptStructures {
public:
    // A pass of `size` bytes begins; what an earlier one kept is dropped.
    // `tail` is how many of its last bytes to keep.
    void begin(qint64 size, qint64 tail);
    // The pass's bytes at `offset`, in order. `filesBegun` tells that the
    // producer has opened its first file; `ahead` is how far it may be in
    // front of these bytes.
    void take(const char *data, qint64 offset, qint64 length, bool filesBegun, qint64 ahead);
    // The pass went through to its end (or not: nothing is kept).
    void finish(bool whole);

    bool isComplete() const { return m_complete; }
    qint64 headEnd() const { return m_head.size(); }
    qint64 tailStart() const { return m_tailStart; }
    // Copies [offset, offset + length) when it was kept; false otherwise.
    bool copy(qint64 offset, char *out, qint64 length) const;

private:
    QByteArray m_head;
    QByteArray m_tail;
    qint64 m_headLimit = 0;
    qint64 m_tailStart = 0;
    bool m_limited = false;
    bool m_tooLong = false; // the head passed the limit before the first file
    bool m_complete = false;
};

// Produces an image for a comparison from its sources and the kept
// structures: each piece is filled from the extents' streams (the sources
// as they are now, the checksum list as it was written) and, between them,
// from the kept bytes. Files are read in the order of the extents, each
// once, front to back.
class DirectPass {
public:
    // `extents` sorted by first block, one per block, every one with its
    // stream; the gaps between them lie in `kept`.
    DirectPass(const std::vector<IsoExtent> &extents, const KeptStructures &kept, ImageTree &owner)
        : m_extents(extents), m_kept(kept), m_owner(owner)
    {
    }
    ~DirectPass();
    DirectPass(const DirectPass &) = delete;
    DirectPass &operator=(const DirectPass &) = delete;

    // Fills `out` with the image's next `length` bytes (whole blocks);
    // false with `error` naming the source that could not be read.
    bool next(char *out, qint64 length, QString &error);

    // Whether `extents` and `kept` account for every block of an image of
    // `size` bytes.
    static bool covers(const std::vector<IsoExtent> &extents, const KeptStructures &kept, qint64 size);

private:
    // Reads `stream` at `at`: each file front to back, opened at its first
    // byte and closed after its last.
    bool readFile(iso_stream *stream, qint64 at, char *out, qint64 length, QString &error);
    void closeFile();

    const std::vector<IsoExtent> &m_extents;
    const KeptStructures &m_kept;
    ImageTree &m_owner;
    qint64 m_position = 0;
    size_t m_cursor = 0;          // the first extent not wholly behind
    iso_stream *m_open = nullptr; // the stream being read
    qint64 m_openAt = 0;          // its next byte
};

} // namespace engine
