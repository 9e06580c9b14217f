#pragma once

// The check every file of a compilation gets just before it goes into an
// image (is its source still there, still a file, still readable: see
// assembly::sourceProblem()), made on a thread of its own a few hundred
// files ahead of the assembly. The checks are system calls, about half of
// what assembling many small files costs; made beside the assembly on the
// other core, they leave it only its tree to build.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <cstddef>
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
    // Stops the checking thread, also halfway (an assembly that fails or is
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

    // How many checks the thread makes ahead of take().
    static constexpr std::size_t kAhead = 256;

private:
    void checkAhead();
    void stop();

    const std::vector<QTreeWidgetItem *> m_files;
    std::vector<Checked> m_ring; // check i in slot i % kAhead
    std::size_t m_taken = 0;     // files take() has had
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::size_t m_checked = 0;   // checks in the ring or taken (under m_lock)
    std::size_t m_released = 0;  // slots take() is done with (under m_lock)
    bool m_stopping = false;     // (under m_lock)
    bool m_takerWaits = false;   // (under m_lock)
    bool m_checkerWaits = false; // (under m_lock)
    bool m_onTheSpot = false;    // the order broke: take() checks by itself
    FolderByFolder m_folders;    // take()'s own, once on the spot
    std::thread m_thread;
};
