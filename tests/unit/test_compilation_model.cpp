/*
 * Unit tests, run by QTest, for the compilation model. They cover a shared list of file-tree
 * records with an indexed case-insensitive lookup by name, type and parent, removal and renaming
 * by tree item, kept totals, folder listing with its folded-name sort, listings prepared ahead by
 * ListingsAhead, size and thousands formatting, sorting of the tree and of built items, root item
 * set-up and countdown progress. init() resets the shared globals (fileTreeEntries, nextItemId,
 * compilationTotalSize) before every test, so each test starts empty with ids from 1. Several
 * tests drive random operations from fixed seeds, so failures repeat, and compare the indexed
 * results with a plain walk or with Qt's own comparisons.
 */
#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/CountdownProgress.h"
#include "compilation/DirectoryListing.h"
#include "compilation/ItemColumns.h"
#include "compilation/ListingsAhead.h"
#include "compilation/SizeText.h"

#include <QLabel>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Builds a record with no item and zero size unless given; the aggregate takes size before item,
// so the two trailing parameters are swapped on the way in.
FileTreeEntry entry(qint64 id, qint64 parentId, qint32 type, const QString &name,
                    QTreeWidgetItem *item = nullptr, qint64 size = 0)
{
    return FileTreeEntry{id, parentId, type, name, size, item};
}

// The lookup as a plain walk from the start, the reference the index must agree with.
FileTreeEntryMatch linearFind(const FileTreeEntryList &list, const QString &name, qint32 type,
                              qint64 parentId)
{
    // The first match in list order wins, so among equal names under one parent the earliest
    // record is the reference. A type of -1 accepts any type, and both names are upper-cased with
    // toUpper() before comparing.
    for (const FileTreeEntry &e : list) {
        if (e.name.toUpper() == name.toUpper() && e.parentId == parentId
            && (type == -1 || e.type == type))
            return {e.id, 0, e.item};
    }
    // A miss gives a default match; only id and item are compared against the indexed lookup, so
    // the index slot, set to 0 on a hit, is not part of the reference.
    return {};
}

// Gives the item its name, its type number and a sort key of type, underscore and upper-cased
// name. For example, a folder "Zoo" gets "1_ZOO", since the findEntry rows show a folder matching
// type 1.
QTreeWidgetItem *addItem(QTreeWidgetItem *parent, ItemType type, const QString &name)
{
    auto *item = new QTreeWidgetItem(parent);
    item->setText(ColumnName, name);
    item->setText(ColumnType, QString::number(type));
    item->setText(ColumnSortKey, QStringLiteral("%1_%2").arg(int(type)).arg(name.toUpper()));
    return item;
}

} // namespace

// QTest runs each private slot as a test. init() runs before every one, and each name_data() slot
// supplies the rows for the slot of the same name.
class TestCompilationModel : public QObject {
    Q_OBJECT
private slots:
    void init();

    void findEntry_data();
    void findEntry();
    void earliestOfEqualNamesWinsAndRemoveTakesIt();
    void removeAndRenameByItem();
    void appendAllKeepsOrder();
    void indexAgreesWithLinearWalk();
    void removingMostRecordsKeepsOrderAndLookups();
    void listingSortsAsQtComparesWithoutCase();
    void listingsMadeAheadAreTheListingsMadeOnTheSpot();
    void upperCasedNameIsToUpper();

    void formatSizeText_data();
    void formatSizeText();
    void groupThousands_data();
    void groupThousands();

    void totals();
    void sortingPutsFoldersFirstAndStaysOff();
    void builtItemsSortAsTheViewDoes();
    void identifiersContinueAfterRemoval();
    void rootItemSetUp();
    void rootLabelAndNameMarkLiveApart();
    void countdownProgress_data();
    void countdownProgress();
};

// The record list, the id counter and the total size are globals shared by all tests; clearing
// them here keeps one test's records and ids from leaking into the next.
void TestCompilationModel::init()
{
    fileTreeEntries.clear();
    nextItemId = 1;
    compilationTotalSize = 0;
}

// Each row is a lookup against the three records findEntry() adds: name, type (-1 for any), parent
// id and the id expected, with 0 for no match. For example, "readme.TXT" under parent 7
// upper-cases to "README.TXT", as record 10's name does.
void TestCompilationModel::findEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("parentId");
    QTest::addColumn<qint64>("expectedId");

    QTest::newRow("case-insensitive name") << "readme.TXT" << -1 << qint64(7) << qint64(10);
    QTest::newRow("other parent") << "readme.TXT" << -1 << qint64(8) << qint64(0);
    QTest::newRow("folder by any type") << "photos" << -1 << qint64(7) << qint64(11);
    // A folder asked for as type 2 is not found, even though the name and parent match.
    QTest::newRow("folder asked as a file") << "photos" << 2 << qint64(7) << qint64(0);
    QTest::newRow("folder asked as a folder") << "PHOTOS" << 1 << qint64(7) << qint64(11);
    // "ÄPFEL" and "äpfel" both upper-case to "ÄPFEL", so the lookup must fold case beyond ASCII.
    QTest::newRow("non-ASCII upper-casing") << QString::fromUtf8("ÄPFEL") << -1 << qint64(0)
                                            << qint64(12);
    QTest::newRow("unknown name") << "nothing" << -1 << qint64(7) << qint64(0);
}

void TestCompilationModel::findEntry()
{
    fileTreeEntries.append(entry(10, 7, ItemTypeFile, QStringLiteral("README.txt")));
    fileTreeEntries.append(entry(11, 7, ItemTypeFolder, QStringLiteral("Photos")));
    fileTreeEntries.append(entry(12, 0, ItemTypeFile, QString::fromUtf8("äpfel")));

    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(qint64, parentId);
    QFETCH(qint64, expectedId);
    // The last argument false only looks; the size check at the end confirms that no record was
    // taken.
    const FileTreeEntryMatch match = ::findEntry(name, type, parentId, false);
    QCOMPARE(match.id, expectedId);
    QCOMPARE(match.found(), expectedId != 0);
    if (!match.found()) {
        // A miss reports index -1 and no item as well as id 0.
        QCOMPARE(match.index, qint64(-1));
        QVERIFY(match.item == nullptr);
    }
    QCOMPARE(fileTreeEntries.size(), qsizetype(3));
}

void TestCompilationModel::earliestOfEqualNamesWinsAndRemoveTakesIt()
{
    // A file and a folder of one name under one parent conflict: either is found.
    fileTreeEntries.append(entry(1, 5, ItemTypeFolder, QStringLiteral("Data")));
    fileTreeEntries.append(entry(2, 5, ItemTypeFile, QStringLiteral("DATA")));

    // With any type the earlier record, the folder with id 1, wins; asking for type 2 skips it and
    // reaches the file.
    QCOMPARE(::findEntry(QStringLiteral("data"), -1, 5, false).id, qint64(1));
    QCOMPARE(::findEntry(QStringLiteral("data"), 2, 5, false).id, qint64(2));
    // true takes the match out of the list: the folder goes, one record stays, and the same lookup
    // now finds the file.
    QCOMPARE(::findEntry(QStringLiteral("data"), -1, 5, true).id, qint64(1));
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
    QCOMPARE(::findEntry(QStringLiteral("data"), -1, 5, false).id, qint64(2));
}

void TestCompilationModel::removeAndRenameByItem()
{
    QTreeWidgetItem a, b;
    fileTreeEntries.append(entry(1, 0, ItemTypeFolder, QStringLiteral("Old"), &a));
    fileTreeEntries.append(entry(2, 0, ItemTypeFile, QStringLiteral("file.txt"), &b, 42));

    QCOMPARE(fileTreeEntries.entryForItem(&b)->id, qint64(2));
    // Renaming through the item changes the name the index knows: the old name no longer finds the
    // record, and the new one finds item a.
    QVERIFY(fileTreeEntries.renameByItem(&a, QStringLiteral("New")));
    QVERIFY(!::findEntry(QStringLiteral("old"), -1, 0, false).found());
    QCOMPARE(::findEntry(QStringLiteral("new"), -1, 0, false).item, &a);

    // Removal reports whether a record held the item; a second removal of the same item finds none
    // and returns false.
    QVERIFY(fileTreeEntries.removeByItem(&a));
    QVERIFY(!fileTreeEntries.removeByItem(&a));
    QVERIFY(fileTreeEntries.entryForItem(&a) == nullptr);
    QVERIFY(!::findEntry(QStringLiteral("new"), -1, 0, false).found());
    QCOMPARE(fileTreeEntries.size(), qsizetype(1));
    // The remaining record moves to the front of the list, and its name still reads back
    // unchanged.
    QCOMPARE(fileTreeEntries.begin()->name, QStringLiteral("file.txt"));
}

void TestCompilationModel::appendAllKeepsOrder()
{
    QTreeWidgetItem item;
    fileTreeEntries.append(entry(1, 0, ItemTypeFile, QStringLiteral("first")));
    FileTreeEntryList pending;
    pending.append(entry(2, 0, ItemTypeFolder, QStringLiteral("second"), &item));
    pending.append(entry(3, 2, ItemTypeFile, QStringLiteral("third")));
    // appendAll moves the batch in after the existing records, in batch order, and leaves the
    // source empty. The moved records are then found both by name under their parent and by their
    // item.
    fileTreeEntries.appendAll(std::move(pending));

    QVERIFY(pending.isEmpty());
    QStringList names;
    for (const FileTreeEntry &e : fileTreeEntries)
        names << e.name;
    QCOMPARE(names, (QStringList{"first", "second", "third"}));
    QCOMPARE(::findEntry(QStringLiteral("THIRD"), -1, 2, false).id, qint64(3));
    QCOMPARE(fileTreeEntries.entryForItem(&item)->id, qint64(2));
}

void TestCompilationModel::indexAgreesWithLinearWalk()
{
    // Random appends (one by one and in batches), removals and renames over
    // a small name space, so that equal names under one parent are common;
    // after each step the indexed lookup must give what a walk from the
    // start gives, and the kept totals what counting the records gives.
    QRandomGenerator random(20261212);
    // The items are owned here so their pointers stay valid for removals and renames drawn later,
    // even after their records are gone.
    std::vector<std::unique_ptr<QTreeWidgetItem>> items;
    const QStringList names{"a", "A", "b", "B", "c"};
    // Each record gets a fresh id, a parent 0 to 2, type 1 or 2, one of five names (two pairs of
    // case twins) and a size below 5000.
    const auto randomEntry = [&] {
        items.push_back(std::make_unique<QTreeWidgetItem>());
        return entry(takeNextItemId(), random.bounded(3), 1 + random.bounded(2),
                     names.at(random.bounded(5)), items.back().get(), random.bounded(5000));
    };
    for (int step = 0; step < 3000; ++step) {
        // Draws 0–5 append one record (as does any draw while no item exists yet), 6 appends a
        // batch of 0 to 3, 7 removes by item, 8 takes the earliest match for a name, and 9–11
        // rename by item. Removals and renames may pick items whose records are already gone.
        const int action = random.bounded(12);
        if (action < 6 || items.empty()) {
            fileTreeEntries.append(randomEntry());
        } else if (action < 7) {
            FileTreeEntryList batch;
            for (int i = random.bounded(4); i > 0; --i)
                batch.append(randomEntry());
            fileTreeEntries.appendAll(std::move(batch));
        } else if (action < 8) {
            fileTreeEntries.removeByItem(items.at(random.bounded(int(items.size()))).get());
        } else if (action < 9) {
            fileTreeEntries.findEntry(names.at(random.bounded(5)), -1, random.bounded(3), true);
        } else {
            fileTreeEntries.renameByItem(items.at(random.bounded(int(items.size()))).get(),
                                         names.at(random.bounded(5)));
        }
        const QString name = names.at(random.bounded(5));
        // The type is -1 (any) when the first draw is 1, so about one lookup in three ignores
        // type, and the rest ask for type 1 or 2.
        const qint32 type = random.bounded(3) - 1 == 0 ? -1 : 1 + random.bounded(2);
        const qint64 parent = random.bounded(3);
        const FileTreeEntryMatch indexed = fileTreeEntries.findEntry(name, type, parent);
        const FileTreeEntryMatch walked = linearFind(fileTreeEntries, name, type, parent);
        QCOMPARE(indexed.id, walked.id);
        QCOMPARE(indexed.item, walked.item);

        // A fresh count from the records: type 1 counts as a folder, every other type as a file,
        // and sizes are summed.
        CompilationTotals counted;
        for (const FileTreeEntry &e : fileTreeEntries) {
            ++(e.type == ItemTypeFolder ? counted.folders : counted.files);
            counted.bytes += e.size;
        }
        // countTotals must agree with the fresh count after every kind of change, batches and
        // renames included.
        const CompilationTotals kept = countTotals(fileTreeEntries);
        QCOMPARE(kept.folders, counted.folders);
        QCOMPARE(kept.files, counted.files);
        QCOMPARE(kept.bytes, counted.bytes);
    }
    // A list moved away leaves nothing counted behind.
    FileTreeEntryList moved(std::move(fileTreeEntries));
    QCOMPARE(countTotals(fileTreeEntries).bytes, qint64(0));
    QCOMPARE(countTotals(fileTreeEntries).folders, qint64(0));
    // The moved list's folders and files together equal its record count, so its totals travelled
    // with it.
    QCOMPARE(countTotals(moved).files + countTotals(moved).folders, moved.size());
}

void TestCompilationModel::removingMostRecordsKeepsOrderAndLookups()
{
    // Long runs of equal names under few parents, then nine records in ten
    // taken out in random order (by item and by name): the records close up
    // on the way, and order, lookups and items must survive every step.
    QRandomGenerator random(20261213);
    std::vector<std::unique_ptr<QTreeWidgetItem>> items;
    // Mirrors the list: ids in the order the list must keep.
    std::vector<qint64> expected; // ids in list order
    const auto appendSome = [&](int count) {
        for (int i = 0; i < count; ++i) {
            items.push_back(std::make_unique<QTreeWidgetItem>());
            // Ids run from 1 in creation order, so items[id - 1] is the item of record id; the id
            // also serves as the record's size.
            const qint64 id = qint64(items.size());
            // Names alternate "n"/"N" over 50 numbers, the parent is i % 7 and the type follows
            // parity. For example, i = 0 and i = 350 both give "n0" under parent 0 with type 1, so
            // runs of names equal without case share a parent.
            const QString name =
                (i % 2 ? QStringLiteral("N%1") : QStringLiteral("n%1")).arg(i % 50);
            fileTreeEntries.append(entry(id, i % 7, 1 + i % 2, name, items.back().get(), id));
            expected.push_back(id);
        }
    };
    // Walks the list forwards and backwards against the expected order, finds each expected record
    // through its item, and compares indexed and walked lookups for names "N0", "N7" up to "N49"
    // under every parent.
    const auto check = [&] {
        QList<qint64> forward, backward;
        for (const FileTreeEntry &e : fileTreeEntries)
            forward << e.id;
        for (auto it = fileTreeEntries.end(); it != fileTreeEntries.begin();)
            backward.prepend((--it)->id);
        const QList<qint64> wanted(expected.begin(), expected.end());
        QCOMPARE(forward, wanted);
        QCOMPARE(backward, wanted);
        for (const qint64 id : expected)
            QCOMPARE(fileTreeEntries.entryForItem(items.at(size_t(id - 1)).get())->id, id);
        for (int n = 0; n < 50; n += 7)
            for (qint64 parent = 0; parent < 7; ++parent) {
                const QString name = QStringLiteral("N%1").arg(n);
                QCOMPARE(fileTreeEntries.findEntry(name, -1, parent).id,
                         linearFind(fileTreeEntries, name, -1, parent).id);
            }
    };
    appendSome(3000);
    check();
    for (int removal = 0; removal < 2700; ++removal) {
        const qint64 id = expected.at(random.bounded(int(expected.size())));
        // Odd rounds remove the picked record by item, and a repeat removal must fail. Even rounds
        // take the earliest record of the picked record's name and parent, which may be a
        // different record.
        if (removal % 2) {
            QVERIFY(fileTreeEntries.removeByItem(items.at(size_t(id - 1)).get()));
            QVERIFY(!fileTreeEntries.removeByItem(items.at(size_t(id - 1)).get()));
        } else {
            const FileTreeEntry *e = fileTreeEntries.entryForItem(items.at(size_t(id - 1)).get());
            const QString name = e->name;
            const qint64 parent = e->parentId;
            const qint64 earliest = linearFind(fileTreeEntries, name, -1, parent).id;
            QCOMPARE(fileTreeEntries.findEntry(name, -1, parent, true).id, earliest);
            // The record taken is the earliest one, found by the walk, and its item no longer has
            // a record.
            QVERIFY(fileTreeEntries.entryForItem(items.at(size_t(earliest - 1)).get()) == nullptr);
            // The earliest record, not the picked one, leaves the expected order; continue skips
            // the removal of the picked id below.
            expected.erase(std::find(expected.begin(), expected.end(), earliest));
            continue;
        }
        expected.erase(std::find(expected.begin(), expected.end(), id));
        if (removal % 100 == 0)
            check();
    }
    check();
    appendSome(500); // after the gaps closed, new records still go last
    check();
    QCOMPARE(fileTreeEntries.size(), qsizetype(expected.size()));
}

void TestCompilationModel::listingSortsAsQtComparesWithoutCase()
{
    // Names a folder holds, in random orders: case twins, names that begin
    // others, "_" (between "Z" and "a" before folding), digits, and names
    // beyond ASCII. The quick sort must give exactly what sorting with
    // QString::compare(Qt::CaseInsensitive) gives, twins included.
    const QStringList names{"a", "A", "ab", "AB", "aB", "_x", "Zeta", "zeta2", "b", "B_", "b0",
                            "10", "9", "readme.TXT", "README.txt", "Readme", "~tmp", "[x]",
                            QString::fromUtf8("é"), QString::fromUtf8("É"), QString::fromUtf8("ß"),
                            QString::fromUtf8("Äpfel"), QString::fromUtf8("apfel"),
                            QString::fromUtf8("😀 smile"), QString::fromUtf8("\xef\xbf\xbd")};
    QRandomGenerator random(20261213);
    for (int round = 0; round < 50; ++round) {
        std::vector<DirectoryEntry> quick, plain;
        // Folded keys, in step with the entries: the lower-cased name for names whose characters
        // are all ASCII, left empty for the others.
        std::vector<std::string> folded;
        for (int i = 0; i < 60; ++i) {
            DirectoryEntry entry;
            entry.name = names.at(random.bounded(int(names.size())));
            // The inode holds the entry's original position, so the output shows where each of two
            // equal twins ended up.
            entry.inode = quint64(i);
            quick.push_back(entry);
            plain.push_back(entry);
            std::string key;
            const bool ascii = std::all_of(entry.name.cbegin(), entry.name.cend(),
                                           [](QChar c) { return c.unicode() < 0x80; });
            if (ascii)
                key = entry.name.toLower().toStdString();
            folded.push_back(key);
        }
        sortByFoldedName(quick, folded);
        // The reference order is Qt's case-insensitive comparison. Entries are written as
        // name#inode, so twins that compare equal must also come out in the same places in both
        // sorts.
        std::sort(plain.begin(), plain.end(), [](const DirectoryEntry &a, const DirectoryEntry &b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        QStringList got, wanted;
        for (size_t i = 0; i < quick.size(); ++i) {
            got << quick[i].name + QLatin1Char('#') + QString::number(quick[i].inode);
            wanted << plain[i].name + QLatin1Char('#') + QString::number(plain[i].inode);
        }
        QCOMPARE(got, wanted);
    }

    // A real folder listed: every neighbour in order as Qt compares them.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString &name : names) {
        QFile file(dir.filePath(name));
        if (!file.exists())
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    }
    std::vector<DirectoryEntry> listed;
    // listDirectory returns whether the folder could be listed and fills the entries. The count
    // must equal the number of names created.
    QVERIFY(listDirectory(dir.path(), listed));
    QCOMPARE(listed.size(), size_t(names.size()));
    // Neighbours must not descend by Qt's case-insensitive comparison; twins that compare equal
    // may stand either way.
    for (size_t i = 1; i < listed.size(); ++i)
        QVERIFY2(listed[i - 1].name.compare(listed[i].name, Qt::CaseInsensitive) <= 0,
                 qPrintable(listed[i - 1].name + " before " + listed[i].name));
}

// An add takes each folder's listing from a thread that lists the folders
// it enters next: every listing must be the one listDirectory() makes at
// that moment, for the right folder, whatever the add does in between.
void TestCompilationModel::listingsMadeAheadAreTheListingsMadeOnTheSpot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // a/ with a1/ and a2/, b/, c/; more entries in all than are listed ahead.
    const QStringList folders{"a", "a/a1", "a/a2", "b", "c"};
    for (const QString &folder : folders) {
        QVERIFY(QDir().mkpath(dir.filePath(folder)));
        // Each of the five folders gets kEntriesAhead / 2 files with sizes cycling 0 to 6 bytes,
        // so together they hold more entries than are listed ahead.
        for (int i = 0; i < int(ListingsAhead::kEntriesAhead) / 2; ++i) {
            QFile file(dir.filePath(folder + QStringLiteral("/f%1").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(i % 7, 'x')) == i % 7);
        }
    }
    const auto path = [&](const QString &folder) { return dir.filePath(folder); };
    // A listing matches when listDirectory(), called now, agrees on success and error text and,
    // entry by entry, on name, kind, size and inode.
    const auto same = [](const QString &folder, const std::vector<DirectoryEntry> &entries,
                         bool listed, const QString &error) {
        std::vector<DirectoryEntry> expected;
        QString expectedError;
        if (listDirectory(folder, expected, &expectedError) != listed || error != expectedError
            || entries.size() != expected.size())
            return false;
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name != expected[i].name || entries[i].kind != expected[i].kind
                || entries[i].size != expected[i].size || entries[i].inode != expected[i].inode)
                return false;
        return true;
    };
    std::vector<DirectoryEntry> entries;
    bool listed = false;
    QString error;
    ListingsAhead ahead;
    // The add enters a folder with a listing thread's listing, or with its
    // own when the threads are busy with others: the same either way.
    const auto enter = [&](const QString &folder) {
        const bool taken = ahead.take(path(folder), entries, listed, error);
        if (!taken)
            listed = listDirectory(path(folder), entries, &error);
        return taken;
    };

    QVERIFY(!ahead.take(path("a"), entries, listed, error)); // never expected
    // The expected folders include one that does not exist, which is listed ahead like the others.
    ahead.expect({path("a"), path("gone"), path("b"), path("c")});
    QVERIFY(enter("a")); // the next one with the threads free: always theirs
    QVERIFY(same(path("a"), entries, listed, error));
    // Entered a: its folders come before b and c.
    ahead.expect({path("a/a1"), path("a/a2")});
    // Whether the threads or enter itself made the listing is not checked here; either way it must
    // match a listing made now.
    enter("a/a1");
    QVERIFY(same(path("a/a1"), entries, listed, error));
    enter("a/a2");
    QVERIFY(same(path("a/a2"), entries, listed, error));
    // After a1 and a2 are entered, they are forgotten.
    ahead.forget({path("a/a1"), path("a/a2")});
    // A folder that cannot be listed says why, as listDirectory() does.
    enter("gone");
    // A failed listing reports false with a non-empty error text, just as the direct call does.
    QVERIFY(!listed && !error.isEmpty());
    QVERIFY(same(path("gone"), entries, listed, error));
    // b is passed by (a loop, a clash): forgotten, it is not handed out.
    ahead.forget({path("b")});
    QVERIFY(!ahead.take(path("b"), entries, listed, error));
    // Expected once more (the same folder reached again): still one listing.
    ahead.expect({path("c")});
    enter("c");
    QVERIFY(same(path("c"), entries, listed, error));
    // Only one listing of c is handed out, even though c was expected twice; a second take fails.
    QVERIFY(!ahead.take(path("c"), entries, listed, error));

    // Stopped with listings expected and not taken: it does not wait for them.
    ListingsAhead stopped;
    stopped.expect({path("a"), path("b"), path("c")});
}

void TestCompilationModel::upperCasedNameIsToUpper()
{
    const QStringList names{QString(), QStringLiteral("readme.txt"), QStringLiteral("README.TXT"),
                            QStringLiteral("readme.tx"), QStringLiteral("MiXeD_09 [x]{y}~"),
                            QStringLiteral("@`az{AZ["), QString::fromUtf8("straße"),
                            QStringLiteral("strasse"), QString::fromUtf8("émile"),
                            QString::fromUtf8("Émile"), QString::fromUtf8("ǆ dž"),
                            QString::fromUtf8("😀 a")};
    for (const QString &name : names) {
        // The allocating form and upperCasedView, which gets a 128-character buffer and a spare
        // string, must equal QString::toUpper() exactly, for the empty string and for characters
        // beyond ASCII alike.
        QCOMPARE(upperCasedName(name), name.toUpper());
        QVarLengthArray<char16_t, 128> buffer;
        QString spare;
        QCOMPARE(upperCasedView(name, buffer, spare), QStringView(name.toUpper()));
        // The name index compares a record's name with an upper-cased one:
        // "straße" and "strasse" are one name to it, as to toUpper().
        for (const QString &other : names)
            QVERIFY2(isUpperCaseOf(other.toUpper(), name) == (other.toUpper() == name.toUpper()),
                     qPrintable(name + " / " + other));
    }
}

// Below 1024 the count stays in bytes. From 1024 on, the rows scale by 1024 per unit with at most
// three decimals and trailing zeros dropped. For example, 3000 / 1024 = 2.9297 gives "2.93 KB",
// and 1048575 / 1024 = 1023.99902 gives "1023.999 KB".
void TestCompilationModel::formatSizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");

    const QString dot = QStringLiteral(".");
    QTest::newRow("zero") << qint64(0) << dot << "0 bytes";
    QTest::newRow("negative") << qint64(-5) << dot << "-5 bytes";
    QTest::newRow("1000") << qint64(1000) << dot << "1000 bytes";
    QTest::newRow("1023") << qint64(1023) << dot << "1023 bytes";
    QTest::newRow("1 KB") << qint64(1024) << dot << "1 KB";
    QTest::newRow("1.1 KB") << qint64(1126) << dot << "1.1 KB";
    QTest::newRow("1.5 KB") << qint64(1536) << dot << "1.5 KB";
    QTest::newRow("just below 1 MB") << qint64(1048575) << dot << "1023.999 KB";
    QTest::newRow("1 MB") << qint64(1048576) << dot << "1 MB";
    QTest::newRow("5 GB") << qint64(5) * (qint64(1) << 30) << dot << "5 GB";
    QTest::newRow("1 TB") << (qint64(1) << 40) << dot << "1 TB";
    QTest::newRow("2.93 KB") << qint64(3000) << dot << "2.93 KB";
    // The separator argument does not turn the decimal point into a comma: 2048 still gives "2
    // KB", and 1536 gives "1.5 KB".
    QTest::newRow("comma locale still drops the dot")
        << qint64(2048) << QStringLiteral(",") << "2 KB";
    QTest::newRow("comma locale keeps decimals with a dot")
        << qint64(1536) << QStringLiteral(",") << "1.5 KB";
}

void TestCompilationModel::formatSizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, separator);
    QTEST(::formatSizeText(bytes, separator), "expected");
}

// The separator goes in every three digits counted from the right, so "1234567" becomes
// "1,234,567"; three digits or fewer, and the empty string, pass through unchanged.
void TestCompilationModel::groupThousands_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << "0" << "0";
    QTest::newRow("three digits") << "123" << "123";
    QTest::newRow("thousand") << "1000" << "1,000";
    QTest::newRow("millions") << "1234567" << "1,234,567";
    QTest::newRow("six digits") << "123456" << "123,456";
    QTest::newRow("empty") << "" << "";
}

void TestCompilationModel::groupThousands()
{
    QFETCH(QString, digits);
    QTEST(::groupThousands(digits, QStringLiteral(",")), "expected");
}

void TestCompilationModel::totals()
{
    QLabel label;
    label.setText(initialTotalsLine());
    // The initial line shows the size as "0 MB", which differs from what a recount of an empty
    // list shows.
    QCOMPARE(label.text(), QStringLiteral("Total Folders: 0  Files: 0  Size: 0 MB (0 bytes)"));

    // updateTotals recounts the records into the label: the size as formatSizeText gives it, then
    // the exact byte count grouped by thousands.
    updateTotals(&label);
    QCOMPARE(label.text(), QStringLiteral("Total Folders: 0  Files: 0  Size: 0 bytes (0 bytes)"));

    fileTreeEntries.append(entry(1, 0, ItemTypeFolder, QStringLiteral("folder")));
    fileTreeEntries.append(entry(2, 1, ItemTypeFile, QStringLiteral("a"), nullptr, 1000));
    fileTreeEntries.append(entry(3, 1, ItemTypeFile, QStringLiteral("b"), nullptr, 2000));
    updateTotals(&label);
    // 1000 + 2000 = 3000 bytes, which shows as "2.93 KB" and "3,000"; compilationTotalSize holds
    // the same sum.
    QCOMPARE(label.text(),
             QStringLiteral("Total Folders: 1  Files: 2  Size: 2.93 KB (3,000 bytes)"));
    QCOMPARE(compilationTotalSize, qint64(3000));

    // Sums beyond 32 bits stay exact.
    fileTreeEntries.append(entry(4, 0, ItemTypeFile, QStringLiteral("big"), nullptr,
                                 qint64(5) << 30));
    // A null label still updates the kept total: 5 × 2^30 + 3000 = 5368712120, which needs more
    // than 32 bits.
    updateTotals(nullptr);
    QCOMPARE(compilationTotalSize, (qint64(5) << 30) + 3000);
}

void TestCompilationModel::sortingPutsFoldersFirstAndStaysOff()
{
    QTreeWidget view;
    view.setColumnCount(ItemColumnCount);
    auto *root = new QTreeWidgetItem(&view);
    root->setText(ColumnSortKey, QStringLiteral("0"));
    addItem(root, ItemTypeFile, QStringLiteral("Ant"));
    QTreeWidgetItem *zoo = addItem(root, ItemTypeFolder, QStringLiteral("Zoo"));
    addItem(root, ItemTypeFile, QStringLiteral("bee"));
    addItem(root, ItemTypeFolder, QStringLiteral("apes"));
    addItem(zoo, ItemTypeFile, QStringLiteral("z"));
    addItem(zoo, ItemTypeFile, QStringLiteral("Y"));

    // Within a level, folders come before files, and each group is ordered by name without case:
    // apes, Zoo, then Ant, bee; inside Zoo, Y comes before z.
    sortCompilation(&view);

    QStringList order;
    for (int i = 0; i < root->childCount(); ++i)
        order << root->child(i)->text(ColumnName);
    QCOMPARE(order, (QStringList{"apes", "Zoo", "Ant", "bee"}));
    QCOMPARE(zoo->child(0)->text(ColumnName), QStringLiteral("Y"));
    // The view is left with sorting off, so an item added afterwards stays where it was put, as
    // aardvark does at the end of the root's children.
    QVERIFY(!view.isSortingEnabled());

    addItem(root, ItemTypeFolder, QStringLiteral("aardvark"));
    QCOMPARE(root->child(root->childCount() - 1)->text(ColumnName), QStringLiteral("aardvark"));
}

void TestCompilationModel::builtItemsSortAsTheViewDoes()
{
    // Names where the locale's order differs from the characters' codes
    // (accents, digits, punctuation, cases), folders and files mixed, two
    // levels deep, in a scrambled order.
    const QStringList names{"Zoo", "apes", "Ant", "bee", QString::fromUtf8("Äpfel"),
                            QString::fromUtf8("éclair"), "Eagle", "10 photos", "9 photos", "_x",
                            QString::fromUtf8("Ωmega"), "b2", "B1", "a-b", "ab", "a b"};
    // Seeds a fresh generator on each call, so two calls with the same count build the same names
    // in the same order. Every third item is a folder holding all sixteen names, added in reverse,
    // with every fourth child a folder.
    auto build = [&](QList<QTreeWidgetItem *> &top, int count) {
        QRandomGenerator scramble(7);
        for (int i = 0; i < count; ++i) {
            CompilationItem::Data data;
            data.type = i % 3 == 0 ? ItemTypeFolder : ItemTypeFile;
            data.name = names.at(int(scramble.bounded(names.size())));
            data.name += QString::number(i); // no two alike
            auto *item = new CompilationItem(data);
            if (data.type == ItemTypeFolder) {
                for (int j = names.size() - 1; j >= 0; --j) {
                    CompilationItem::Data child;
                    child.type = j % 4 == 0 ? ItemTypeFolder : ItemTypeFile;
                    child.name = names.at(j);
                    item->addChild(new CompilationItem(child));
                }
            }
            top.append(item);
        }
    };
    // Flattens two levels as name, "[", children, "]", so two trees compare as one list.
    auto namesBelow = [](QTreeWidgetItem *item) {
        QStringList order;
        for (int i = 0; i < item->childCount(); ++i) {
            order << item->child(i)->text(ColumnName);
            order << QStringLiteral("[");
            for (int j = 0; j < item->child(i)->childCount(); ++j)
                order << item->child(i)->child(j)->text(ColumnName);
            order << QStringLiteral("]");
        }
        return order;
    };

    QTreeWidget view;
    view.setColumnCount(ItemColumnCount);
    auto *root = new QTreeWidgetItem(&view);
    // A few items are sorted on this thread; a large add has its folders
    // shared out between two.
    for (const int count : {int(names.size()), int(kSortBuiltOnTwoThreadsFrom / 5)}) {
        QList<QTreeWidgetItem *> built;
        build(built, count);
        // Sorts the built items before they join any tree; the same build, added unsorted to the
        // view and sorted there, must give the same order at both levels.
        sortBuiltItems(built);
        QTreeWidgetItem detachedRoot;
        detachedRoot.addChildren(built);
        qsizetype total = 0;
        for (int i = 0; i < detachedRoot.childCount(); ++i)
            total += 1 + detachedRoot.child(i)->childCount();
        QVERIFY(count < 100 || total >= kSortBuiltOnTwoThreadsFrom);

        qDeleteAll(root->takeChildren());
        QList<QTreeWidgetItem *> unsorted;
        build(unsorted, count);
        root->addChildren(unsorted);
        sortCompilation(&view);

        QCOMPARE(namesBelow(&detachedRoot), namesBelow(root));
    }

    // Sorted items joining a level that holds others: that level alone is
    // sorted again, and comes out as a whole sort would.
    QList<QTreeWidgetItem *> more;
    for (const QString &name : {QStringLiteral("Mid"), QStringLiteral("aaa")}) {
        CompilationItem::Data data;
        data.type = ItemTypeFolder;
        data.name = name;
        more.append(new CompilationItem(data));
    }
    sortBuiltItems(more);
    root->addChildren(more);
    // Sorts only the root's level after the two new folders join the items already sorted there; a
    // full sort afterwards must change nothing.
    sortChildrenOf(&view, root);
    const QStringList joined = namesBelow(root);
    sortCompilation(&view);
    QCOMPARE(joined, namesBelow(root));
    // The new folders went up among the folders, above every file.
    QCOMPARE(static_cast<CompilationItem *>(root->child(root->childCount() - 1))->itemType(),
             ItemTypeFile);
}

void TestCompilationModel::identifiersContinueAfterRemoval()
{
    QTreeWidgetItem a, b;
    fileTreeEntries.append(entry(takeNextItemId(), 0, ItemTypeFile, QStringLiteral("a"), &a));
    fileTreeEntries.append(entry(takeNextItemId(), 0, ItemTypeFile, QStringLiteral("b"), &b));
    // The counter is not given back by removal or by clear(): after two ids were taken, the next
    // is 3, and only init() resets it.
    fileTreeEntries.removeByItem(&b);
    fileTreeEntries.clear();
    QCOMPARE(takeNextItemId(), qint64(3));
}

void TestCompilationModel::rootItemSetUp()
{
    QTreeWidget view;
    view.setColumnCount(ItemColumnCount);
    auto *root = new QTreeWidgetItem(&view);
    const QDateTime now(QDate(2026, 12, 12), QTime(14, 30));
    // Fills every column of the root from the volume name and the given time, right-aligns the
    // size column, expands the root and makes it the view's current item.
    setUpRootItem(&view, root, QStringLiteral("MYDISC"), now);

    QCOMPARE(root->text(ColumnName), QStringLiteral("Root of the File Tree (MYDISC)"));
    QCOMPARE(root->text(ColumnType), QStringLiteral("0"));
    QCOMPARE(root->text(ColumnId), QStringLiteral("0"));
    QCOMPARE(root->text(ColumnPath), QStringLiteral("//Root"));
    QCOMPARE(root->text(ColumnBytes), QStringLiteral("0"));
    QCOMPARE(root->text(ColumnSortKey), QStringLiteral("0"));
    // The date column uses the same formatting as any other item's date.
    QCOMPARE(root->text(ColumnDate), itemDateText(now));
    QCOMPARE(root->data(ColumnSize, Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));
    QVERIFY(root->isExpanded());
    QCOMPARE(view.currentItem(), root);
}

void TestCompilationModel::rootLabelAndNameMarkLiveApart()
{
    // A file-system root is shown by its label until it is renamed; its
    // name mark comes and goes without touching the label, and the other
    // way round.
    CompilationItem::Data data;
    data.type = ItemTypeFolder;
    data.name = QString();
    // With an empty name, the label given at construction is what the name column shows.
    CompilationItem root(data, QStringLiteral("Local disk (/)"));
    QCOMPARE(root.text(ColumnName), QStringLiteral("Local disk (/)"));
    root.setNameMark(QStringLiteral("too long"));
    root.setNameMark(QString());
    QCOMPARE(root.text(ColumnName), QStringLiteral("Local disk (/)"));
    QVERIFY(root.nameMark().isEmpty());
    root.setNameMark(QStringLiteral("too long"));
    root.rename(QStringLiteral("System"), QDateTime::currentDateTimeUtc());
    QCOMPARE(root.text(ColumnName), QStringLiteral("System"));
    // The mark, set before the rename, survives it and shows as the name's tooltip; clearing the
    // mark removes the tooltip altogether.
    QCOMPARE(root.data(ColumnName, Qt::ToolTipRole).toString(), QStringLiteral("too long"));
    root.setNameMark(QString());
    QVERIFY(!root.data(ColumnName, Qt::ToolTipRole).isValid());

    data.name = QStringLiteral("plain");
    // Without a label, the name itself is shown.
    const CompilationItem plain(data);
    QCOMPARE(plain.text(ColumnName), QStringLiteral("plain"));
}

// The rows report the percent still remaining, truncated, and only when it changes. For total 8:
// 7/8 gives 87 and 6/8 gives 75. For total 300: 99.67, 99.33 and 99.0 all truncate to 99, so only
// 99 and then 98 appear. With nothing to count, the first step reports 0 and the second repeats
// it.
void TestCompilationModel::countdownProgress_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QList<int>>("reported");
    QTest::newRow("clearing four") << qint64(4) << 4 << QList<int>{75, 50, 25, 0};
    QTest::newRow("a quarter of eight") << qint64(8) << 2 << QList<int>{87, 75};
    QTest::newRow("repeats are not reported") << qint64(300) << 4 << QList<int>{99, 98};
    QTest::newRow("nothing to count") << qint64(0) << 2 << QList<int>{0};
}

void TestCompilationModel::countdownProgress()
{
    QFETCH(qint64, total);
    QFETCH(int, steps);
    CountdownProgress progress;
    progress.start(total);
    QList<int> reported;
    for (int i = 0; i < steps; ++i) {
        // step() gives a value only when the percentage differs from the last one reported.
        if (const auto percent = progress.step())
            reported << *percent;
    }
    QTEST(reported, "reported");
}

// QTEST_MAIN supplies main() with an application object, which the QLabel and QTreeWidget tests
// need.
QTEST_MAIN(TestCompilationModel)
#include "test_compilation_model.moc"
