#include "compilation/FileTreeEntryList.h"

#include <QHash>
#include <algorithm>

size_t FileTreeEntryList::NameKeyHash::operator()(const NameKey &key) const noexcept
{
    return qHash(key.upperName, static_cast<size_t>(key.parentId) * 0x9E3779B97F4A7C15ull);
}

FileTreeEntryList::NameKey FileTreeEntryList::keyOf(const FileTreeEntry &entry)
{
    return {entry.parentId, entry.name.toUpper()};
}

void FileTreeEntryList::index(Iterator it)
{
    // Kept in list order so that the first match is the earliest record;
    // appends go to the back, a renamed record may land in the middle.
    std::vector<Iterator> &sameName = m_byName[keyOf(it->entry)];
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
        std::vector<Iterator> &sameName = bucket->second;
        const auto position = std::find(sameName.begin(), sameName.end(), it);
        if (position != sameName.end())
            sameName.erase(position);
        if (sameName.empty())
            m_byName.erase(bucket);
    }
    if (it->entry.item) {
        const auto byItem = m_byItem.find(it->entry.item);
        if (byItem != m_byItem.end() && byItem->second == it)
            m_byItem.erase(byItem);
    }
}

void FileTreeEntryList::erase(Iterator it)
{
    unindex(it);
    m_records.erase(it);
}

void FileTreeEntryList::append(const FileTreeEntry &entry)
{
    m_records.push_back({entry, m_nextSequence++});
    index(std::prev(m_records.end()));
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
    if (m_byName.empty()) {
        m_byName = std::move(other.m_byName);
    } else {
        for (auto &[key, records] : other.m_byName) {
            std::vector<Iterator> &mine = m_byName[key];
            mine.insert(mine.end(), records.begin(), records.end());
        }
    }
    if (m_byItem.empty())
        m_byItem = std::move(other.m_byItem);
    else
        m_byItem.merge(other.m_byItem);
    other.clear();
}

void FileTreeEntryList::clear()
{
    m_byName.clear();
    m_byItem.clear();
    m_records.clear();
}

FileTreeEntryMatch FileTreeEntryList::findEntry(const QString &name, qint32 type, qint64 parentId,
                                                bool remove)
{
    const auto bucket = m_byName.find({parentId, name.toUpper()});
    if (bucket == m_byName.end())
        return {};
    for (Iterator it : bucket->second) {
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
    return found == m_byItem.end() ? nullptr : &found->second->entry;
}

bool FileTreeEntryList::removeByItem(const QTreeWidgetItem *item)
{
    const auto found = m_byItem.find(item);
    if (found == m_byItem.end())
        return false;
    erase(found->second);
    return true;
}

bool FileTreeEntryList::renameByItem(const QTreeWidgetItem *item, const QString &newName)
{
    const auto found = m_byItem.find(item);
    if (found == m_byItem.end())
        return false;
    const Iterator it = found->second;
    unindex(it);
    it->entry.name = newName;
    index(it);
    return true;
}
