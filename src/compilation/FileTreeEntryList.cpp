#include "compilation/FileTreeEntryList.h"

#include "compilation/ItemColumns.h"

#include <QHash>

#include <algorithm>
#include <utility>

FileTreeEntryList::FileTreeEntryList(FileTreeEntryList &&other) noexcept
    : m_records(std::move(other.m_records)),
      m_nextSequence(other.m_nextSequence),
      m_folders(std::exchange(other.m_folders, 0)),
      m_bytes(std::exchange(other.m_bytes, 0)),
      m_byName(std::move(other.m_byName)),
      m_byItem(std::move(other.m_byItem))
{
    other.m_records.clear();
}

FileTreeEntryList &FileTreeEntryList::operator=(FileTreeEntryList &&other) noexcept
{
    if (this != &other) {
        m_records = std::move(other.m_records);
        other.m_records.clear();
        m_nextSequence = other.m_nextSequence;
        m_folders = std::exchange(other.m_folders, 0);
        m_bytes = std::exchange(other.m_bytes, 0);
        m_byName = std::move(other.m_byName);
        m_byItem = std::move(other.m_byItem);
    }
    return *this;
}

void FileTreeEntryList::count(const FileTreeEntry &entry, int sign)
{
    if (entry.type == ItemTypeFolder)
        m_folders += sign;
    m_bytes += sign * entry.size;
}

FileTreeEntryList::NameKey FileTreeEntryList::keyOf(const FileTreeEntry &entry)
{
    return {entry.parentId, entry.name.toUpper()};
}

void FileTreeEntryList::index(Iterator it, const QString &upperName)
{
    // Kept in list order so that the first match is the earliest record;
    // appends go to the back, a renamed record may land in the middle.
    SameName &sameName = m_byName[NameKey{it->entry.parentId, upperName}];
    const auto position = std::upper_bound(
        sameName.begin(), sameName.end(), it->sequence,
        [](qint64 sequence, Iterator other) { return sequence < other->sequence; });
    sameName.insert(position, it);
    if (it->entry.item)
        m_byItem[it->entry.item] = it;
}

void FileTreeEntryList::unindex(Iterator it)
{
    const auto bucket = m_byName.find(keyOf(it->entry));
    if (bucket != m_byName.end()) {
        SameName &sameName = bucket.value();
        const auto position = std::find(sameName.begin(), sameName.end(), it);
        if (position != sameName.end())
            sameName.erase(position);
        if (sameName.empty())
            m_byName.erase(bucket);
    }
    if (it->entry.item) {
        const auto byItem = m_byItem.find(it->entry.item);
        if (byItem != m_byItem.end() && byItem.value() == it)
            m_byItem.erase(byItem);
    }
}

void FileTreeEntryList::erase(Iterator it)
{
    unindex(it);
    count(it->entry, -1);
    m_records.erase(it);
}

void FileTreeEntryList::append(const FileTreeEntry &entry)
{
    append(entry, entry.name.toUpper());
}

void FileTreeEntryList::append(const FileTreeEntry &entry, const QString &upperName)
{
    m_records.push_back({entry, m_nextSequence++});
    count(entry, 1);
    index(std::prev(m_records.end()), upperName);
}

void FileTreeEntryList::appendAll(FileTreeEntryList &&other)
{
    // The moved records keep their list nodes (splice), so the other list's
    // indexes stay valid and are merged instead of rebuilt: an add of many
    // files pays for its upper-cased names once. Every moved record follows
    // every record here, so appending keeps each name bucket in list order.
    for (Record &record : other.m_records)
        record.sequence = m_nextSequence++;
    m_records.splice(m_records.end(), other.m_records);
    m_folders += other.m_folders;
    m_bytes += other.m_bytes;
    if (m_byName.isEmpty()) {
        m_byName = std::move(other.m_byName);
    } else {
        for (auto bucket = other.m_byName.cbegin(); bucket != other.m_byName.cend(); ++bucket) {
            SameName &mine = m_byName[bucket.key()];
            for (Iterator record : bucket.value())
                mine.append(record);
        }
    }
    if (m_byItem.isEmpty())
        m_byItem = std::move(other.m_byItem);
    else
        m_byItem.insert(other.m_byItem);
    other.clear();
}

void FileTreeEntryList::clear()
{
    m_byName.clear();
    m_byItem.clear();
    m_records.clear();
    m_folders = 0;
    m_bytes = 0;
}

FileTreeEntryMatch FileTreeEntryList::findEntry(const QString &name, qint32 type, qint64 parentId,
                                                bool remove)
{
    return findUpperName(name.toUpper(), type, parentId, remove);
}

FileTreeEntryMatch FileTreeEntryList::findUpperName(const QString &upperName, qint32 type,
                                                    qint64 parentId, bool remove)
{
    const auto bucket = m_byName.find({parentId, upperName});
    if (bucket == m_byName.end())
        return {};
    for (Iterator it : bucket.value()) {
        if (type != -1 && it->entry.type != type)
            continue;
        const FileTreeEntryMatch match{it->entry.id, it->sequence, it->entry.item};
        if (remove)
            erase(it);
        return match;
    }
    return {};
}

const FileTreeEntry *FileTreeEntryList::entryForItem(const QTreeWidgetItem *item) const
{
    const auto found = m_byItem.find(item);
    return found == m_byItem.end() ? nullptr : &found.value()->entry;
}

bool FileTreeEntryList::removeByItem(const QTreeWidgetItem *item)
{
    const auto found = m_byItem.find(item);
    if (found == m_byItem.end())
        return false;
    erase(found.value());
    return true;
}

bool FileTreeEntryList::renameByItem(const QTreeWidgetItem *item, const QString &newName)
{
    const auto found = m_byItem.find(item);
    if (found == m_byItem.end())
        return false;
    const Iterator it = found.value();
    unindex(it);
    it->entry.name = newName;
    index(it, newName.toUpper());
    return true;
}
