#pragma once

#include "engine/SourceFolder.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>
#include <sys/types.h>

namespace engine {

// Reads small source files on a thread of its own, just before the image's
// writer asks for them. libisofs' writer opens, checks, reads and closes
// every file on its one thread; with many small files those system calls
// are most of a pass (about 4 s of a million 200-byte files) while the
// other core idles. The writer takes a file read ahead at no cost, and a
// file not read yet it reads itself as before; it waits only for a file the
// reader is in the middle of. A slow or stopped reader only loses what it
// would have saved.
//
// The writer takes a folder's files one after another in the order of
// their ISO 9660 names; its first file of a folder queues the folder, whose
// other files are then read in that order. Where the writer overtakes the
// reader, the reader goes on a few files in front of it.
//
// Only the running pass's sources are read: beginPass() stops the reader
// and drops what it read for an earlier one.
class FilesAhead {
public:
    struct Source;
    struct Folder {
        FilesAhead *owner = nullptr;
        std::vector<Source *> files;
        std::atomic<bool> queued{false};
        // The rank of the writer's last file.
        std::atomic<int> writerAt{-1};
        // By rank: the bytes of the files read ahead and not taken yet.
        // Here rather than with each file, which a million files would
        // feel.
        std::vector<std::unique_ptr<char[]>> early;
    };
    // One file of the image. The writer's stream data derives from it.
    struct Source {
        // Its path as SourceFolder::split() splits it, both parts
        // NUL-terminated, in the file system's encoding. The folder's path
        // is held once for all its files, only the name by each file: with
        // whole paths, a million files in a folder 40 characters deep took
        // 57 MiB more.
        const char *folderPath = "";
        const char *name = nullptr;
        off_t size = 0;

        std::string path() const { return SourceFolder::joined(folderPath, name); }

    private:
        friend class FilesAhead;
        Folder *folder = nullptr;
        enum State : std::uint8_t { Idle, Reading, Ready, Taken };
        std::atomic<std::uint8_t> state{Idle};
        std::atomic<int> rank{-1}; // place in its folder's reading order
    };

    FilesAhead() = default;
    ~FilesAhead() { stop(); }
    FilesAhead(const FilesAhead &) = delete;
    FilesAhead &operator=(const FilesAhead &) = delete;

    // Files up to this size are read ahead; a larger one is read in pieces
    // by its stream, where a system call more costs nothing.
    static constexpr off_t kLargestRead = 64 * 1024;
    // How much may lie read and not yet taken.
    static constexpr std::size_t kFilesAhead = 4096;
    static constexpr std::size_t kBytesAhead = 16 * 1024 * 1024;
    // The reader starts none of the writer's next kGap files (in a folder's
    // order, whose first file the writer takes first): the writer would ask
    // for them before they are read.
    static constexpr int kGap = 2;

    // Adds `source` to the image folder `folder` (any key naming it). While
    // the tree is built, before the first pass.
    void join(Source &source, const void *folder);

    // A pass begins: the reader stops, and nothing read before is taken.
    void beginPass();
    // Stops the reader; the sources it reads must outlive it.
    void stop();

    // For the writer, when it opens `source` in the running pass: its bytes
    // (`size` of them) when they were read ahead, or null when the writer
    // must read the file itself (not read yet, not joined, or the read met
    // anything unexpected, which the writer's own reading then reports).
    static std::unique_ptr<char[]> take(Source &source);
    // How many files lie read and not yet taken.
    std::size_t filesWaiting() const { return m_filesAhead; }

private:
    void queue(Folder &folder);
    void read();
    std::unique_ptr<char[]> readWhole(const Source &source);

    std::unordered_map<const void *, Folder> m_folders;
    std::mutex m_lock;
    std::condition_variable m_queued;
    std::deque<Folder *> m_queue;
    std::atomic<bool> m_stopping{false};
    std::thread m_reader;
    bool m_started = false;  // whether this pass queued anything
    std::atomic<std::size_t> m_filesAhead{0};
    std::atomic<std::size_t> m_bytesAhead{0};
    SourceFolder m_lookups; // the reader's own
};

} // namespace engine
