#pragma once

#include "compilation/FileTreeEntry.h"

#include <iterator>
#include <memory>
#include <vector>

// The flat list of compilation records, kept in creation order, with two
// indexes beside it so that a name-conflict check and the removal of an
// item's record cost O(1) on average instead of a walk over the whole list:
// compilations of a million files are ordinary.
//
// The records lie in fixed blocks and the indexes are open-addressed tables
// of record numbers and their hashes: a record costs about 120 bytes in all
// instead of the 220 a linked list with two node-based hashes took, and
// lookups touch less memory. A record keeps its name's hash, not an
// upper-cased copy: the copy is made again for the rare record whose hash
// matches. A removed record leaves a gap until gaps outnumber records; then
// the records close up, which moves them (see entryForItem()).
//
// Not thread-safe: one long operation touches it at a time, and the interface
// thread only again in that operation's completion slot.
class FileTreeEntryList {
    struct Record {
        FileTreeEntry entry;
        quint32 nameHash = 0;     // of parentId and the upper-cased name
        quint32 nextSameName = 0; // the next record of the same key in list order, plus one
        bool alive = false;
    };
    static constexpr int kBlockBits = 10;
    static constexpr quint32 kBlock = 1u << kBlockBits;

    // Record numbers with their hashes, open addressing with linear probing.
    // The hash beside the number lets a probe pass the other keys of its run
    // without reading their records: at a million records those reads, a
    // cache miss each, took a third of the time building a folder's items.
    class SlotTable {
    public:
        void insert(quint32 slot, quint32 hash);
        void erase(quint32 slot, quint32 hash);
        // The first number stored with `hash` for which `matches` holds; -1 when none.
        template <class Match>
        qint64 find(quint32 hash, const Match &matches) const;
        void clear() { m_cells.clear(); m_used = 0; }

    private:
        void grow();
        struct Cell {
            quint32 slot = 0; // the record's number + 1; 0 for an empty cell
            quint32 hash = 0;
        };
        std::vector<Cell> m_cells;
        quint32 m_used = 0;
    };

public:
    // Walks the records in list order, read-only.
    class const_iterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = FileTreeEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const FileTreeEntry *;
        using reference = const FileTreeEntry &;

        const_iterator() = default;
        const_iterator(const FileTreeEntryList *list, quint32 slot) : m_list(list), m_slot(slot) {}
        reference operator*() const { return m_list->record(m_slot).entry; }
        pointer operator->() const { return &m_list->record(m_slot).entry; }
        const_iterator &operator++() { m_slot = m_list->liveFrom(m_slot + 1); return *this; }
        const_iterator operator++(int) { auto copy = *this; ++*this; return copy; }
        const_iterator &operator--() { m_slot = m_list->liveBefore(m_slot); return *this; }
        bool operator==(const const_iterator &other) const = default;

    private:
        const FileTreeEntryList *m_list = nullptr;
        quint32 m_slot = 0;
    };

    FileTreeEntryList() = default;
    FileTreeEntryList(const FileTreeEntryList &) = delete;
    FileTreeEntryList &operator=(const FileTreeEntryList &) = delete;
    FileTreeEntryList(FileTreeEntryList &&other) noexcept;
    FileTreeEntryList &operator=(FileTreeEntryList &&other) noexcept;

    void append(const FileTreeEntry &entry);
    // The same with the record's name already upper-cased (callers that have
    // it spare the conversion).
    void append(const FileTreeEntry &entry, const QString &upperName);
    // Moves every record of `other` to the end of this list, in order, and
    // leaves `other` empty.
    void appendAll(FileTreeEntryList &&other);
    void clear();

    qsizetype size() const { return qsizetype(m_live); }
    // Kept as records come and go: walking a million records to count them
    // takes a noticeable part of a second.
    qint64 folderCount() const { return m_folders; }
    qint64 fileCount() const { return qint64(m_live) - m_folders; }
    qint64 byteCount() const { return m_bytes; }
    bool isEmpty() const { return m_live == 0; }
    const_iterator begin() const { return const_iterator(this, liveFrom(0)); }
    const_iterator end() const { return const_iterator(this, m_slots); }

    // The earliest record whose upper-cased name equals the upper-cased
    // `name`, whose parent is `parentId` and whose type is `type` (-1: any).
    // With `remove` set the record found is also taken out.
    FileTreeEntryMatch findEntry(const QString &name, qint32 type, qint64 parentId,
                                 bool remove = false);
    // findEntry with the name already upper-cased.
    FileTreeEntryMatch findUpperName(const QString &upperName, qint32 type, qint64 parentId,
                                     bool remove = false);

    // The record describing `item`, or null. Valid until the list next changes.
    const FileTreeEntry *entryForItem(const QTreeWidgetItem *item) const;
    // Takes out the record describing `item`; false when there is none.
    bool removeByItem(const QTreeWidgetItem *item);
    // Gives the record describing `item` a new name (a folder renamed in the
    // program); false when there is none.
    bool renameByItem(const QTreeWidgetItem *item, const QString &newName);

private:
    Record &record(quint32 slot) { return m_blocks[slot >> kBlockBits][slot & (kBlock - 1)]; }
    const Record &record(quint32 slot) const
    {
        return m_blocks[slot >> kBlockBits][slot & (kBlock - 1)];
    }
    quint32 liveFrom(quint32 slot) const;   // the first live record at or after `slot`, or m_slots
    quint32 liveBefore(quint32 slot) const; // the last live record before `slot`
    static quint32 nameHashOf(qint64 parentId, const QString &upperName);
    static quint32 itemHashOf(const QTreeWidgetItem *item);
    qint64 findItem(const QTreeWidgetItem *item) const;
    // The first record whose upper-cased name is that of `name` (`name`
    // itself when `nameIsUpper`); `hash` is of parentId and that name.
    qint64 findNameHead(qint64 parentId, const QString &name, bool nameIsUpper,
                        quint32 hash) const;
    quint32 place(FileTreeEntry &&entry, quint32 nameHash);
    void index(quint32 slot);
    void unindex(quint32 slot);
    void erase(quint32 slot);
    void closeUp();
    void count(const FileTreeEntry &entry, int sign);

    std::vector<std::unique_ptr<Record[]>> m_blocks;
    quint32 m_slots = 0; // records placed, gaps included
    quint32 m_live = 0;
    qint64 m_folders = 0; // folder records
    qint64 m_bytes = 0;   // the records' sizes summed
    // The earliest record of each (parent, upper-cased name); the rest of
    // the same key follow it through nextSameName.
    SlotTable m_byName;
    SlotTable m_byItem;
};
