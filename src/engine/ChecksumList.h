#pragma once

// The SHA256SUMS file a disc can carry at its root, in the text format
// `sha256sum -c` reads: one line per file, "<64 hex digits>  <path>\n",
// paths relative to the root. A path holding a backslash or a line break,
// or ending in a carriage return, is escaped ("\\", "\n", "\r") and its
// line starts with a backslash, as sha256sum writes such names (see
// linePath()).
//
// The sums are computed from the bytes as the image streams out (each
// file's reader hands them over), not by reading the sources a second time.
// Every line's length is known from the path alone, so the file's size,
// and its place on the disc, are fixed before any sum exists; image writers
// put it after every other file. Its content is fixed the first time it is
// produced, so every later pass over the image gives the same bytes. Names
// of one file (hard links, links, one file added twice) share the sum
// streamed for any of them, as the image holds their data once. A sum no
// pass streamed (a list read before its files) is taken by reading the
// source.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class ChecksumList {
public:
    ChecksumList() = default;
    ~ChecksumList();
    ChecksumList(const ChecksumList &) = delete;
    ChecksumList &operator=(const ChecksumList &) = delete;

    static constexpr const char *kFileName = "SHA256SUMS";
    using Digest = std::array<unsigned char, 32>;

    // Adds a file: `path` relative to the root in UTF-8, `source` what the
    // system calls it, `size` its length. Returns its index.
    int add(std::string path, std::string source, std::uint64_t size);
    // File `index` is another name of file `with` (same file system, inode
    // and size): the image streams their data once, for either of them.
    void sameData(int index, int with);
    int count() const { return int(m_entries.size()); }
    const std::string &pathOf(int index) const { return m_entries[size_t(index)].path; }
    // The list's size in bytes.
    std::uint64_t size() const;

    // Computes one file's sum while a pass streams it: begin() at its first
    // byte, update() with every byte in order, finish() after the last.
    class Hasher {
    public:
        Hasher();
        ~Hasher();
        Hasher(const Hasher &) = delete;
        Hasher &operator=(const Hasher &) = delete;
        void begin();
        void update(const void *data, std::size_t length);
        Digest finish();

    private:
        struct Context;
        std::unique_ptr<Context> m_context;
    };
    // A pass streamed file `index` whole, with this sum.
    void streamed(int index, const Digest &digest);

    // Sums a pass's files as they stream, one file at a time and in order:
    // beginFile(), every byte through hashPiece(), endFile(). The bytes are
    // copied and summed on a thread of the list's own, beside the pass;
    // read() and disagreeing() wait for every sum handed over.
    void beginFile(int index);
    void hashPiece(const void *data, std::size_t length);
    void endFile();
    // While `here` is set, those three sum on the calling thread instead,
    // without copying: for a pass that reads its sources on a thread of its
    // own and hands the bytes on from another, where the bytes just read
    // are still in the reading core's cache.
    void sumHere(bool here);

    // Copies `length` bytes of the list from `offset` into `out`; false with
    // `error` (naming the file) when a sum had to be read from a source that
    // cannot be read.
    bool read(std::uint64_t offset, char *out, std::uint64_t length, std::string &error);

    // The files whose latest streamed sum differs from the sum the list
    // holds: a verification pass reads every file again, so after it this
    // names the files whose bytes on the disc do not match the list.
    std::vector<int> disagreeing();

private:
    // Bytes and file boundaries handed to the summing thread, in order.
    struct Batch {
        struct Step {
            enum Kind { Begin, Bytes, End } kind;
            int index = -1;          // Begin, End
            std::size_t offset = 0;  // Bytes: where in `bytes`
            std::size_t length = 0;
        };
        std::vector<Step> steps;
        std::vector<unsigned char> bytes;
    };
    void handOver(bool wait);
    void sumBatches();
    void drain();

    struct Entry {
        std::string path;
        std::string source;
        std::uint64_t size = 0;
        Digest listed{};       // the sum the list holds, once fixed
        Digest latest{};       // the sum of the latest pass that streamed the file
        bool haveLatest = false;
        int nextName = -1;     // sameData(): the next name of the same file, round, or -1
    };
    bool fix(std::string &error);
    // `path` as a line of the list names it. A backslash or a line break is
    // escaped the way sha256sum escapes it, and the line then starts with a
    // backslash. sha256sum -c drops a carriage return that ends a line (lists
    // saved on Windows), so one that ends a name is escaped too, as a
    // backslash and "r" (what sha256sum itself writes); one inside a name is
    // left as it is, which older versions read too.
    static std::string linePath(const std::string &path, bool &escaped);

    Hasher m_hasher;         // the current file's sum (one file at a time), on the summing thread
                             // (on the pass's while m_here)
    int m_current = -1;

    Batch m_filling;                  // the pass's side: steps not handed over yet
    std::mutex m_queueLock;
    std::condition_variable m_queueChanged;
    std::deque<Batch> m_queue;        // handed over, in order
    std::vector<Batch> m_spare;       // summed, for reuse
    std::size_t m_batches = 0;        // made so far (bounds the memory)
    bool m_summing = false;           // the thread is at a batch
    bool m_here = false;              // sumHere()
    bool m_stopping = false;
    std::thread m_summer;

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    std::string m_content; // fixed at the first read
    bool m_fixed = false;
};

} // namespace engine
