#pragma once

#include "compilation/FileTreeEntry.h"

#include <QHash>
#include <QVarLengthArray>

#include <iterator>
#include <list>

// The flat list of compilation records, kept in creation order, with two
// indexes beside it so that a name-conflict check and the removal of an
// item's record cost O(1) on average instead of a walk over the whole list:
// compilations of a million files are ordinary.
//
// Not thread-safe: one long operation touches it at a time, and the interface
// thread only again in that operation's completion slot.
class FileTreeEntryList {
    struct Record {
        FileTreeEntry entry;
        qint64 sequence;
    };
    using Records = std::list<Record>;
    using Iterator = Records::iterator;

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
        explicit const_iterator(Records::const_iterator it) : m_it(it) {}
        reference operator*() const { return m_it->entry; }
        pointer operator->() const { return &m_it->entry; }
        const_iterator &operator++() { ++m_it; return *this; }
        const_iterator operator++(int) { auto copy = *this; ++m_it; return copy; }
        const_iterator &operator--() { --m_it; return *this; }
        bool operator==(const const_iterator &other) const = default;

    private:
        Records::const_iterator m_it;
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

    qsizetype size() const { return static_cast<qsizetype>(m_records.size()); }
    // Kept as records come and go: walking a million records to count them
    // takes a noticeable part of a second.
    qint64 folderCount() const { return m_folders; }
    qint64 fileCount() const { return qint64(m_records.size()) - m_folders; }
    qint64 byteCount() const { return m_bytes; }
    bool isEmpty() const { return m_records.empty(); }
    const_iterator begin() const { return const_iterator(m_records.cbegin()); }
    const_iterator end() const { return const_iterator(m_records.cend()); }

    // The earliest record whose upper-cased name equals the upper-cased
    // `name`, whose parent is `parentId` and whose type is `type` (-1: any).
    // With `remove` set the record found is also taken out.
    FileTreeEntryMatch findEntry(const QString &name, qint32 type, qint64 parentId,
                                 bool remove = false);
    // findEntry with the name already upper-cased.
    FileTreeEntryMatch findUpperName(const QString &upperName, qint32 type, qint64 parentId,
                                     bool remove = false);

    // The record describing `item`, or null.
    const FileTreeEntry *entryForItem(const QTreeWidgetItem *item) const;
    // Takes out the record describing `item`; false when there is none.
    bool removeByItem(const QTreeWidgetItem *item);
    // Gives the record describing `item` a new name (a folder renamed in the
    // program); false when there is none.
    bool renameByItem(const QTreeWidgetItem *item, const QString &newName);

private:
    struct NameKey {
        qint64 parentId;
        QString upperName;
        bool operator==(const NameKey &other) const = default;
        friend size_t qHash(const NameKey &key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.parentId, key.upperName);
        }
    };
    // Almost every name is unique under its parent: one record stays inline.
    using SameName = QVarLengthArray<Iterator, 1>;

    static NameKey keyOf(const FileTreeEntry &entry);
    void index(Iterator it, const QString &upperName);
    void unindex(Iterator it);
    void erase(Iterator it);
    void count(const FileTreeEntry &entry, int sign);

    Records m_records;
    qint64 m_nextSequence = 0;
    qint64 m_folders = 0; // folder records
    qint64 m_bytes = 0;   // the records' sizes summed
    // Records sharing a parent and an upper-cased name, in list order.
    QHash<NameKey, SameName> m_byName;
    QHash<const QTreeWidgetItem *, Iterator> m_byItem;
};
