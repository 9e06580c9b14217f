#pragma once

// Folder listings made on threads of their own, ahead of an add: while the
// add builds the items of one folder, the folders it enters next are read
// and each of their entries looked at (see listDirectory()) beside it.
// Listing is about half of what adding many small files costs, nearly all
// of it system calls, and the other core is idle meanwhile.
//
// The add says which folders it will enter (expect()), takes each listing
// as it enters the folder (take()) and, when it leaves a folder, forgets
// the listings of the folders it passed by (forget()). A listing is made
// at most a few thousand entries ahead, so the memory it holds stays small.

#include "compilation/DirectoryListing.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class ListingsAhead {
public:
    ListingsAhead();
    // Stops the listing threads, also halfway.
    ~ListingsAhead();
    ListingsAhead(const ListingsAhead &) = delete;
    ListingsAhead &operator=(const ListingsAhead &) = delete;

    // The add will enter `folders` (full paths) next, in this order, before
    // any folder expected earlier and not entered yet.
    void expect(const std::vector<QString> &folders);
    // The listing of `folder` as listDirectory() gives it (waiting while it
    // is being made, or about to be): true with `listed` and `error` set
    // when `folder` was expected; false when it was not, or when the
    // threads are busy with other folders, and the caller lists it itself.
    bool take(const QString &folder, std::vector<DirectoryEntry> &entries, bool &listed,
              QString &error);
    // The add will not enter `folders` (any more): their listings go.
    void forget(const std::vector<QString> &folders);

    // Listings are made while those made and not taken hold fewer entries
    // and are fewer folders than this.
    static constexpr std::size_t kEntriesAhead = 4096;
    static constexpr std::size_t kFoldersAhead = 64;
    // Threads that list, each a folder at a time: one listing thread was
    // the slower side of adding folders of many small files, with the add
    // waiting for it half of the time.
    static constexpr unsigned kListers = 2;

private:
    struct Listing {
        std::vector<DirectoryEntry> entries;
        bool listed = false;
        QString error;
    };
    void listAhead();
    void drop(const QString &folder); // under m_lock
    bool hasRoom() const;             // for one more listing (under m_lock)
    // The folder to list next, null when none (under m_lock).
    const QString *nextWaiting();

    std::mutex m_lock;
    std::condition_variable m_changed;
    // Expected and not started: the folders in m_wanted, in the order of
    // m_waiting (the next one last), whose other entries are passed over.
    // Looking a folder up in a list made adding a folder of 120,000
    // folders take half a minute.
    std::vector<QString> m_waiting;
    QSet<QString> m_wanted;
    QSet<QString> m_current;        // being listed now
    QHash<QString, Listing> m_listed;
    std::size_t m_entriesHeld = 0;  // in m_listed
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
