#include "engine/FilesAhead.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

// libisofs writes a folder's files in the order of their ISO 9660 names,
// which are upper case: names compared that way come in nearly that order
// (a name the image renames, or one with characters ISO 9660 replaces, may
// come elsewhere and is then read by the writer itself).
bool isoNameBefore(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        const auto upper = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
        };
        const unsigned x = upper(*a), y = upper(*b);
        if (x != y || x == 0)
            return x < y;
    }
}

// Come as close to the writer as kGap, the reader goes on kLead files in
// front of it and leaves the files between to it. The writer, quicker
// with files read for it, catches up again and again, so the two share a
// folder's files without reading any of them twice. (A lead of 32 measured
// the same as 16.)
constexpr int kLead = 16;

} // namespace

void FilesAhead::join(Source &source, const void *folder)
{
    Folder &joined = m_folders[folder];
    joined.owner = this;
    joined.files.push_back(&source);
    source.folder = &joined;
}

void FilesAhead::beginPass()
{
    stop();
    if (!std::exchange(m_started, false))
        return;
    for (auto &entry : m_folders) {
        Folder &folder = entry.second;
        folder.queued = false;
        folder.writerAt = -1;
        std::vector<std::unique_ptr<char[]>>().swap(folder.early);
        for (Source *source : folder.files)
            source->state = Source::Idle;
    }
    m_filesAhead = 0;
    m_bytesAhead = 0;
}

std::unique_ptr<char[]> FilesAhead::take(Source &source)
{
    Folder *folder = source.folder;
    if (!folder)
        return nullptr;
    if (!folder->queued.load(std::memory_order_relaxed))
        folder->owner->queue(*folder);
    // Where the writer is, for the reader to stay clear of it.
    const int rank = source.rank.load(std::memory_order_relaxed);
    if (rank > folder->writerAt.load(std::memory_order_relaxed))
        folder->writerAt.store(rank, std::memory_order_relaxed);
    std::uint8_t state = source.state.load();
    int waits = 0;
    for (;;) {
        if (state == Source::Ready) {
            source.state = Source::Taken;
            // Ranked before the folder's first read: known by now.
            const auto ranked = std::size_t(source.rank.load(std::memory_order_relaxed));
            std::unique_ptr<char[]> early = std::move(folder->early[ranked]);
            if (early) {
                folder->owner->m_filesAhead -= 1;
                folder->owner->m_bytesAhead -= std::size_t(source.size);
            }
            return early;
        }
        if (state == Source::Taken) // opened again in the same pass
            return nullptr;
        if (state == Source::Reading) {
            // Done in a few microseconds from the cache; reading it here as
            // well would cost more than the wait. A read from the disk
            // takes longer, so the wait turns into naps.
            if (++waits < 64) {
                std::this_thread::yield();
            } else {
                const timespec nap{0, 20 * 1000};
                nanosleep(&nap, nullptr);
            }
            state = source.state.load();
            continue;
        }
        // Not read yet: the writer reads it, and the reader moves on in
        // front of it.
        if (source.state.compare_exchange_weak(state, Source::Taken))
            return nullptr;
    }
}

void FilesAhead::queue(Folder &folder)
{
    bool queued = false;
    if (!folder.queued.compare_exchange_strong(queued, true))
        return;
    {
        std::lock_guard hold(m_lock);
        m_queue.push_back(&folder);
        m_started = true;
        if (!m_reader.joinable()) {
            try {
                m_reader = std::thread([this] { read(); });
            } catch (const std::system_error &) {
                // No thread: the writer reads every file itself.
            }
        }
    }
    m_queued.notify_one();
}

void FilesAhead::read()
{
    std::vector<std::pair<const char *, Source *>> order;
    for (;;) {
        Folder *folder = nullptr;
        {
            std::unique_lock hold(m_lock);
            m_queued.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            folder = m_queue.front();
            m_queue.pop_front();
        }
        order.clear();
        for (Source *source : folder->files)
            order.emplace_back(source->name, source);
        std::sort(order.begin(), order.end(),
                  [](const auto &a, const auto &b) { return isoNameBefore(a.first, b.first); });
        folder->early.resize(order.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i].second->rank.store(int(i), std::memory_order_relaxed);
        for (std::size_t i = 0; i < order.size(); ++i) {
            // Before its place is known, the writer has taken the folder's
            // first file; the reader starts right after its gap there.
            const int writerAt = std::max(0, folder->writerAt.load(std::memory_order_relaxed));
            if (int(i) <= writerAt + kGap)
                i = std::size_t(writerAt + (i == 0 ? kGap + 1 : kLead));
            if (i >= order.size())
                break;
            Source &source = *order[i].second;
            if (source.size == 0 || source.size > kLargestRead)
                continue;
            // Far enough ahead: wait for the writer in short naps (it reads
            // for itself whatever is not ready meanwhile).
            while (m_filesAhead >= kFilesAhead || m_bytesAhead >= kBytesAhead) {
                if (m_stopping)
                    return;
                const timespec nap{0, 200 * 1000};
                nanosleep(&nap, nullptr);
            }
            if (m_stopping)
                return;
            std::uint8_t idle = Source::Idle;
            if (!source.state.compare_exchange_strong(idle, Source::Reading))
                continue;
            std::unique_ptr<char[]> &early = folder->early[i];
            early = readWhole(source);
            const bool whole = bool(early);
            std::uint8_t reading = Source::Reading;
            if (source.state.compare_exchange_strong(reading, Source::Ready)) {
                if (whole) {
                    m_filesAhead += 1;
                    m_bytesAhead += std::size_t(source.size);
                }
            } else {
                early.reset(); // the writer read it meanwhile
            }
        }
    }
}

std::unique_ptr<char[]> FilesAhead::readWhole(const Source &source)
{
    // Opened as the writer opens a file; anything but the file as added is
    // left to the writer, whose own opening reports it.
    struct stat facts {};
    SourceFolder::Found found {};
    const int descriptor =
        m_lookups.openAsAdded(source.folderPath, source.name, source.size, facts, found);
    if (descriptor < 0)
        return nullptr;
    // A file of several names may be written under another of them, and
    // then nobody takes what was read here: its names are left to the
    // writer.
    bool whole = facts.st_nlink == 1;
    std::unique_ptr<char[]> bytes;
    if (whole) {
        const auto size = std::size_t(source.size);
        bytes = std::make_unique_for_overwrite<char[]>(size);
        std::size_t got = 0;
        while (whole && got < size) {
            const ssize_t read = ::read(descriptor, bytes.get() + got, size - got);
            if (read < 0 && errno == EINTR)
                continue;
            whole = read > 0;
            if (whole)
                got += std::size_t(read);
        }
    }
    ::close(descriptor);
    return whole ? std::move(bytes) : nullptr;
}

void FilesAhead::stop()
{
    {
        std::lock_guard hold(m_lock);
        m_stopping = true;
    }
    m_queued.notify_all();
    if (m_reader.joinable())
        m_reader.join();
    std::lock_guard hold(m_lock);
    m_stopping = false;
    m_queue.clear();
    // The lookups start afresh: a folder may be replaced between passes.
    m_lookups.forget();
}

} // namespace engine
