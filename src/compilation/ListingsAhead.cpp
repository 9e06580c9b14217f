#include "compilation/ListingsAhead.h"

#include <algorithm>

ListingsAhead::ListingsAhead()
{
    for (unsigned i = 0; i < kListers; ++i)
        m_threads.emplace_back([this] { listAhead(); });
}

ListingsAhead::~ListingsAhead()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopping = true;
    }
    m_changed.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void ListingsAhead::expect(const std::vector<QString> &folders)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
            if (m_current.contains(*folder) || m_listed.contains(*folder))
                continue;
            // One expected before goes on top again; its older place in the
            // stack is passed over (see nextWaiting()).
            m_wanted.insert(*folder);
            m_waiting.push_back(*folder);
        }
    }
    m_changed.notify_all();
}

const QString *ListingsAhead::nextWaiting()
{
    while (!m_waiting.empty() && !m_wanted.contains(m_waiting.back()))
        m_waiting.pop_back();
    return m_waiting.empty() ? nullptr : &m_waiting.back();
}

bool ListingsAhead::take(const QString &folder, std::vector<DirectoryEntry> &entries,
                         bool &listed, QString &error)
{
    std::unique_lock<std::mutex> hold(m_lock);
    // Waits while `folder` is being listed, or is the next one and a
    // thread is free to start it (it was woken for it).
    m_changed.wait(hold, [&] {
        const bool free = std::size_t(m_current.size()) < m_threads.size();
        const QString *waiting = free ? nextWaiting() : nullptr;
        const bool next = waiting && *waiting == folder && hasRoom();
        return m_stopping || (!m_current.contains(folder) && !next);
    });
    const auto found = m_listed.find(folder);
    if (found == m_listed.end()) {
        // Not started, and the threads are busy with other folders: listed
        // by the caller at once rather than after them.
        m_wanted.remove(folder);
        return false;
    }
    entries = std::move(found->entries);
    listed = found->listed;
    error = found->error;
    m_entriesHeld -= entries.size();
    m_listed.erase(found);
    hold.unlock();
    m_changed.notify_all(); // room for the next listing
    return true;
}

bool ListingsAhead::hasRoom() const
{
    return m_entriesHeld < kEntriesAhead && std::size_t(m_listed.size()) < kFoldersAhead;
}

void ListingsAhead::drop(const QString &folder)
{
    m_wanted.remove(folder);
    const auto found = m_listed.find(folder);
    if (found != m_listed.end()) {
        m_entriesHeld -= found->entries.size();
        m_listed.erase(found);
    }
}

void ListingsAhead::forget(const std::vector<QString> &folders)
{
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // One being listed now is dropped once it is made.
        m_changed.wait(hold, [&] {
            return std::none_of(folders.begin(), folders.end(),
                                [&](const QString &folder) { return m_current.contains(folder); });
        });
        for (const QString &folder : folders)
            drop(folder);
    }
    m_changed.notify_all();
}

void ListingsAhead::listAhead()
{
    std::unique_lock<std::mutex> hold(m_lock);
    for (;;) {
        m_changed.wait(hold, [this] {
            return m_stopping || (nextWaiting() && hasRoom());
        });
        if (m_stopping)
            return;
        const QString folder = *nextWaiting();
        m_current.insert(folder);
        m_waiting.pop_back();
        m_wanted.remove(folder);
        hold.unlock();
        Listing listing;
        listing.listed = listDirectory(folder, listing.entries, &listing.error);
        hold.lock();
        m_entriesHeld += listing.entries.size();
        m_listed.insert(folder, std::move(listing));
        m_current.remove(folder);
        hold.unlock();
        m_changed.notify_all();
        hold.lock();
    }
}
