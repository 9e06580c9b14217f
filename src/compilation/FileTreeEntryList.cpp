/*
 * Keeps records in fixed blocks of kBlock, addressed by slot number, and indexes them in two
 * SlotTables. One is keyed by a hash of parent and upper-cased name and holds only the earliest
 * record of each key; later records of the key chain through nextSameName in slot order. The other
 * is keyed by the item pointer. place() appends a record and indexes it. erase() unindexes a
 * record and leaves a gap, then either clears the list when nothing is left or compacts it with
 * closeUp(), which rebuilds both tables. A rename is unindex, change, index.
 */
#include "compilation/FileTreeEntryList.h"

#include "compilation/ItemColumns.h"

#include <QHashFunctions>

#include <utility>

namespace {

// Closing the records up is a walk over all of them: worth it only once
// gaps outnumber records, and not for a handful.
constexpr quint32 kGapsWorthClosing = 64;

} // namespace

// --- The tables of record numbers ------------------------------------------

void FileTreeEntryList::SlotTable::insert(quint32 slot, quint32 hash)
{
    // At most half full, so that a probe ends soon.
    if ((std::size_t(m_used) + 1) * 2 > m_cells.size())
        grow();
    // The size is always a power of two (16, then doubled), so masking the hash gives the start
    // cell.
    const std::size_t mask = m_cells.size() - 1;
    std::size_t at = hash & mask;
    while (m_cells[at].slot != 0)
        at = (at + 1) & mask;
    // Numbers are stored plus one so that 0 marks an empty cell: record 0 is stored as 1.
    m_cells[at] = Cell{slot + 1, hash};
    ++m_used;
}

void FileTreeEntryList::SlotTable::grow()
{
    // Reinserting at most half of the old cells into a table twice as large never meets the growth
    // condition again.
    std::vector<Cell> old = std::exchange(m_cells, {});
    m_cells.assign(old.empty() ? 16 : old.size() * 2, Cell{});
    m_used = 0;
    for (const Cell cell : old)
        if (cell.slot != 0)
            insert(cell.slot - 1, cell.hash);
}

void FileTreeEntryList::SlotTable::erase(quint32 slot, quint32 hash)
{
    if (m_cells.empty())
        return;
    const std::size_t mask = m_cells.size() - 1;
    std::size_t hole = hash & mask;
    // A number that is not stored ends the probe at an empty cell, and then nothing changes.
    while (m_cells[hole].slot != slot + 1) {
        if (m_cells[hole].slot == 0)
            return;
        hole = (hole + 1) & mask;
    }
    // Later cells of the same run move back into the hole when their own
    // start lies at or before it, so that every probe still finds them.
    for (std::size_t next = (hole + 1) & mask; m_cells[next].slot != 0; next = (next + 1) & mask) {
        const std::size_t home = m_cells[next].hash & mask;
        // A cell stays when its start lies cyclically in (hole, next]. With 16 cells, hole 5 and
        // next 7: start 6 stays, while start 4 moves into cell 5. In the wrapped case, hole 14 and
        // next 1: starts 15 and 0 stay.
        const bool staysPut = hole <= next ? (hole < home && home <= next)
                                           : (hole < home || home <= next);
        if (staysPut)
            continue;
        m_cells[hole] = m_cells[next];
        hole = next;
    }
    m_cells[hole] = Cell{};
    --m_used;
}

template <class Match>
qint64 FileTreeEntryList::SlotTable::find(quint32 hash, const Match &matches) const
{
    if (m_cells.empty())
        return -1;
    const std::size_t mask = m_cells.size() - 1;
    // The table is at most half full, so an empty cell always ends the probe. Equal hashes are
    // checked before `matches` reads a record.
    for (std::size_t at = hash & mask; m_cells[at].slot != 0; at = (at + 1) & mask)
        if (m_cells[at].hash == hash && matches(m_cells[at].slot - 1))
            return m_cells[at].slot - 1;
    return -1;
}

// --- The list ----------------------------------------------------------------

FileTreeEntryList::FileTreeEntryList(FileTreeEntryList &&other) noexcept
{
    *this = std::move(other);
}

FileTreeEntryList &FileTreeEntryList::operator=(FileTreeEntryList &&other) noexcept
{
    if (this != &other) {
        // `other` is left as an empty list with zero counts and empty tables.
        m_blocks = std::exchange(other.m_blocks, {});
        m_slots = std::exchange(other.m_slots, 0);
        m_live = std::exchange(other.m_live, 0);
        m_folders = std::exchange(other.m_folders, 0);
        m_bytes = std::exchange(other.m_bytes, 0);
        m_byName = std::exchange(other.m_byName, {});
        m_byItem = std::exchange(other.m_byItem, {});
    }
    return *this;
}

quint32 FileTreeEntryList::nameHashOf(qint64 parentId, const QString &upperName)
{
    // Different keys can share this 32-bit hash, so findNameHead compares parent and name as well.
    return quint32(qHashMulti(0, parentId, upperName));
}

quint32 FileTreeEntryList::itemHashOf(const QTreeWidgetItem *item)
{
    return quint32(qHash(reinterpret_cast<quintptr>(item), 0));
}

quint32 FileTreeEntryList::liveFrom(quint32 slot) const
{
    // Gives m_slots when no live record lies at or after `slot`; end() uses that value.
    while (slot < m_slots && !record(slot).alive)
        ++slot;
    return slot;
}

quint32 FileTreeEntryList::liveBefore(quint32 slot) const
{
    do
        --slot;
    while (slot > 0 && !record(slot).alive);
    return slot;
}

qint64 FileTreeEntryList::findItem(const QTreeWidgetItem *item) const
{
    return m_byItem.find(itemHashOf(item),
                         [&](quint32 slot) { return record(slot).entry.item == item; });
}

qint64 FileTreeEntryList::findNameHead(qint64 parentId, const QString &name, bool nameIsUpper,
                                       quint32 hash) const
{
    return m_byName.find(hash, [&](quint32 slot) {
        const Record &r = record(slot);
        // The parent is compared first because it is the cheaper check.
        if (r.entry.parentId != parentId)
            return false;
        // Reached by the same name, or by the rare other one of the same hash.
        return isUpperCaseOf(nameIsUpper ? name : upperCasedName(name), r.entry.name);
    });
}

void FileTreeEntryList::count(const FileTreeEntry &entry, int sign)
{
    if (entry.type == ItemTypeFolder)
        m_folders += sign;
    m_bytes += sign * entry.size;
}

quint32 FileTreeEntryList::place(FileTreeEntry &&entry, quint32 nameHash)
{
    // A block is added when all slots are used: slot 1024 opens block 1, and 1024 & 1023 puts it
    // at cell 0 there.
    if (m_slots == m_blocks.size() * kBlock)
        m_blocks.push_back(std::make_unique<Record[]>(kBlock));
    const quint32 slot = m_slots++;
    Record &r = record(slot);
    r.nameHash = nameHash;
    r.entry = std::move(entry);
    r.nextSameName = 0;
    r.alive = true;
    ++m_live;
    count(r.entry, 1);
    index(slot);
    return slot;
}

void FileTreeEntryList::index(quint32 slot)
{
    Record &r = record(slot);
    // A record holds its name as typed, so the name is upper-cased here before the comparison.
    const qint64 head = findNameHead(r.entry.parentId, r.entry.name, false, r.nameHash);
    if (head < 0) {
        m_byName.insert(slot, r.nameHash);
    } else if (slot < quint32(head)) {
        // Kept in list order so that the first match is the earliest record;
        // appends go to the back, a renamed record may land in the middle.
        m_byName.erase(quint32(head), r.nameHash);
        m_byName.insert(slot, r.nameHash);
        // The new, earlier record becomes the head. For example, head 7 and slot 3: the table now
        // holds 3, and record 3 links on with 8 (that is, 7 + 1).
        r.nextSameName = quint32(head) + 1;
    } else {
        Record *before = &record(quint32(head));
        // Finds the last link with a smaller slot and goes after it: in a chain 2→5→9, slot 6 goes
        // between 5 and 9.
        while (before->nextSameName != 0 && before->nextSameName - 1 < slot)
            before = &record(before->nextSameName - 1);
        r.nextSameName = before->nextSameName;
        before->nextSameName = slot + 1;
    }
    if (r.entry.item) {
        // One record per item: a second record of the same item takes its place.
        if (const qint64 earlier = findItem(r.entry.item); earlier >= 0)
            m_byItem.erase(quint32(earlier), itemHashOf(r.entry.item));
        m_byItem.insert(slot, itemHashOf(r.entry.item));
    }
}

void FileTreeEntryList::unindex(quint32 slot)
{
    Record &r = record(slot);
    const qint64 head = findNameHead(r.entry.parentId, r.entry.name, false, r.nameHash);
    // Every record of a chain shares its key and so its hash; the next record is promoted under
    // the same hash.
    if (head == qint64(slot)) {
        m_byName.erase(slot, r.nameHash);
        if (r.nextSameName != 0)
            m_byName.insert(r.nextSameName - 1, r.nameHash);
    } else if (head >= 0) {
        Record *before = &record(quint32(head));
        while (before->nextSameName != 0 && before->nextSameName != slot + 1)
            before = &record(before->nextSameName - 1);
        if (before->nextSameName == slot + 1)
            before->nextSameName = r.nextSameName;
    }
    r.nextSameName = 0;
    // A later record of the same item may own the item entry; it is erased only when it names this
    // slot.
    if (r.entry.item && findItem(r.entry.item) == qint64(slot))
        m_byItem.erase(slot, itemHashOf(r.entry.item));
}

void FileTreeEntryList::erase(quint32 slot)
{
    unindex(slot);
    count(record(slot).entry, -1);
    // The slot stays behind as a dead gap; m_slots is unchanged.
    record(slot) = Record{}; // lets the strings go
    --m_live;
    const quint32 gaps = m_slots - m_live;
    // With 200 slots and 64 live, the 136 gaps are at least 64 and outnumber the records, so the
    // list closes up. With 100 slots and 60 live, the 40 gaps are too few.
    if (m_live == 0)
        clear();
    else if (gaps >= kGapsWorthClosing && gaps > m_live)
        closeUp();
}

void FileTreeEntryList::closeUp()
{
    quint32 to = 0;
    for (quint32 from = 0; from < m_slots; ++from) {
        if (!record(from).alive)
            continue;
        // Live records keep their order, but their slot numbers change, so pointers from
        // entryForItem() no longer hold.
        if (from != to)
            record(to) = std::exchange(record(from), Record{});
        // Old links name old slot numbers; index() rebuilds them.
        record(to).nextSameName = 0;
        ++to;
    }
    m_slots = to;
    m_blocks.resize((m_slots + kBlock - 1) / kBlock);
    m_byName.clear();
    m_byItem.clear();
    // Ascending order means each chain is rebuilt by appending behind its head.
    for (quint32 slot = 0; slot < m_slots; ++slot)
        index(slot);
}

void FileTreeEntryList::append(const FileTreeEntry &entry)
{
    append(entry, upperCasedName(entry.name));
}

void FileTreeEntryList::append(const FileTreeEntry &entry, const QString &upperName)
{
    place(FileTreeEntry(entry), nameHashOf(entry.parentId, upperName));
}

void FileTreeEntryList::appendAll(FileTreeEntryList &&other)
{
    if (this == &other)
        return;
    // An empty list holds no slots, since erase() clears the list once its last record goes, so
    // the move loses nothing.
    if (m_live == 0) {
        // The usual case, the first add: the records and tables move whole.
        *this = std::move(other);
        return;
    }
    // Every moved record follows every record here, so each name's chain
    // stays in list order; the hashes are not made again.
    for (quint32 slot = other.liveFrom(0); slot < other.m_slots; slot = other.liveFrom(slot + 1)) {
        Record &moved = other.record(slot);
        // The same parent and name keep the hash valid; place() gives a new slot and indexes the
        // item again.
        place(std::move(moved.entry), moved.nameHash);
    }
    other.clear();
}

void FileTreeEntryList::clear()
{
    m_byName.clear();
    m_byItem.clear();
    m_blocks.clear();
    m_slots = 0;
    m_live = 0;
    m_folders = 0;
    m_bytes = 0;
}

FileTreeEntryMatch FileTreeEntryList::findEntry(const QString &name, qint32 type, qint64 parentId,
                                                bool remove)
{
    return findUpperName(upperCasedName(name), type, parentId, remove);
}

FileTreeEntryMatch FileTreeEntryList::findUpperName(const QString &upperName, qint32 type,
                                                    qint64 parentId, bool remove)
{
    // `true` skips upper-casing again when candidates are compared.
    qint64 slot = findNameHead(parentId, upperName, true, nameHashOf(parentId, upperName));
    while (slot >= 0) {
        const Record &r = record(quint32(slot));
        if (type == -1 || r.entry.type == type) {
            // The match is built before erase(), which may close up and move records. `index` is
            // the slot the record had before it was removed.
            const FileTreeEntryMatch match{r.entry.id, slot, r.entry.item};
            if (remove)
                erase(quint32(slot));
            return match;
        }
        // A link of 0 gives -1 and ends the walk.
        slot = qint64(r.nextSameName) - 1;
    }
    return {};
}

const FileTreeEntry *FileTreeEntryList::entryForItem(const QTreeWidgetItem *item) const
{
    const qint64 slot = findItem(item);
    return slot < 0 ? nullptr : &record(quint32(slot)).entry;
}

bool FileTreeEntryList::removeByItem(const QTreeWidgetItem *item)
{
    const qint64 slot = findItem(item);
    if (slot < 0)
        return false;
    erase(quint32(slot));
    return true;
}

bool FileTreeEntryList::renameByItem(const QTreeWidgetItem *item, const QString &newName)
{
    const qint64 slot = findItem(item);
    if (slot < 0)
        return false;
    Record &r = record(quint32(slot));
    // unindex() must find the chain by the old name and hash, so it runs before the name changes.
    unindex(quint32(slot));
    r.entry.name = newName;
    r.nameHash = nameHashOf(r.entry.parentId, upperCasedName(newName));
    index(quint32(slot));
    return true;
}
