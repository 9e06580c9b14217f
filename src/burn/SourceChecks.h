#pragma once

// The check every file of a compilation gets just before it goes into an
// image (is its source still there, still a file, still readable: see
// assembly::sourceProblem()), made on threads of their own a few thousand
// files ahead of the assembly. The checks are system calls, about two
// thirds of what assembling many small files costs; made beside the
// assembly, they leave it only its tree to build.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compilation/DirectoryListing.h"

#include <sys/stat.h>

class QTreeWidgetItem;

class SourceChecks {
public:
    struct Checked {
        QString source;     // the file's source path
        QByteArray encoded; // the same in the file system's encoding
        QString problem;    // why the file is left out; empty when it can go on the disc
        // What stat(2) said of the source (of a link's target) when it can
        // go on the disc: the engine takes it instead of looking again.
        struct stat facts {};
    };

    // `files`: the file items, in the order take() will be asked for them.
    explicit SourceChecks(std::vector<QTreeWidgetItem *> files);
    // Stops the checking threads, also halfway (an assembly that fails or is
    // cancelled does not wait for the rest of the checks).
    ~SourceChecks();
    SourceChecks(const SourceChecks &) = delete;
    SourceChecks &operator=(const SourceChecks &) = delete;

    // The check of `file`, made just now or a moment ago. A file asked for
    // out of the expected order is checked on the spot, and so is every
    // file after it.
    Checked take(QTreeWidgetItem *file);

    // A file checked on the calling thread, by the same rules.
    static Checked checkNow(QTreeWidgetItem *file, FolderByFolder &folders);

    // How many checks are made ahead of take(). A waiting side waits for a
    // quarter of this: with 256 the three threads still switched 80,000
    // times for a million files and the futex calls were a sixth of each
    // checker's time; 4,096 (about a megabyte of slots) made the assembly
    // of a million files about 15 % quicker and of 100,000 about 20 %.
    static constexpr std::size_t kAhead = 4096;
    // How many threads make them: two keep up with the assembly, whose own
    // work per file takes about half as long as a check.
    static constexpr unsigned kCheckers = 2;

private:
    struct Slot {
        Checked checked;
        std::atomic<std::size_t> holds{0}; // 1 + the index of the check in `checked`; 0: none yet
    };
    void checkAhead(std::size_t first, std::size_t step);
    void stop();

    const std::vector<QTreeWidgetItem *> m_files;
    const std::size_t m_slotCount;
    std::unique_ptr<Slot[]> m_ring; // check i in slot i % m_slotCount
    // How many checks (or free slots) a waiting side waits for: woken for
    // each one, the three threads switched 20,000 times for 100,000 files,
    // and the switching took about a quarter of the assembly's time.
    const std::size_t m_batch;
    std::size_t m_taken = 0;        // files take() has had (take()'s own)
    // Each side tells its progress without the lock, and takes the lock
    // only to wait or to wake the other side. (Sequentially consistent:
    // each side stores its progress, then looks whether the other waits.)
    std::atomic<std::size_t> m_released{0}; // slots take() is done with
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_takerWaits{false};
    std::atomic<std::size_t> m_wakeAt{0}; // the last check a waiting take() waits for
    std::atomic<int> m_checkersWaiting{0};
    std::mutex m_lock; // for waiting
    std::condition_variable m_changed;
    bool m_onTheSpot = false;    // the order broke: take() checks by itself
    FolderByFolder m_folders;    // take()'s own, once on the spot
    std::vector<std::thread> m_threads;
};
