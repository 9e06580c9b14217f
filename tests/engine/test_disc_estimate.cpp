// The disc meter's estimate against the size of the image the engine really
// lays out, for trees of small and of large files, with long and non-ASCII
// names, in both file systems: within 0.5 %.

#include "compilation/DiscEstimate.h"
#include "compilation/ItemColumns.h"
#include "engine/DiscEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Checks the disc estimate against real engine images, with one list of Item values driving every
// step. makeTree writes the list to disk. entriesOf turns it into id/parentId entries for
// estimateDiscBytes. isoSize and udfSize feed the same list to the engine's two tree builders and
// read back the finished size. Each helper finds an item's parent by looking up the path before
// its last slash, so every folder must come before anything inside it.
struct Item {
    QString path; // relative; folders end in "/"
    qint64 size = 0;
};

// Passed to the ISO tree's creation as its callback; it ignores all four arguments, so the engine
// reports nothing while the images are built.
void quiet(int, void *, void *, void *) {}

} // namespace

// Registers Item with Qt's meta-type system so that QList<Item> can be a QTest data column read
// back with QFETCH.
Q_DECLARE_METATYPE(Item)

class TestDiscEstimate : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any data row; the engine is started here so that every later DiscEngine
    // call finds it ready.
    void initTestCase();
    void estimateMatchesTheImage_data();
    void estimateMatchesTheImage();

private:
    // Writes `items` below a fresh folder and returns it.
    QString makeTree(const QString &name, const QList<Item> &items);
    // Ids count up from 1 in list order, and 0 stands for the root.
    FileTreeEntryList entriesOf(const QList<Item> &items);
    qint64 isoSize(const QString &root, const QList<Item> &items);
    qint64 udfSize(const QString &root, const QList<Item> &items);

    // Holds every tree the rows write and removes them all when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestDiscEstimate::initTestCase()
{
    DiscEngine_UpStartEx();
}

QString TestDiscEstimate::makeTree(const QString &name, const QList<Item> &items)
{
    const QString root = m_dir.filePath(name);
    for (const Item &item : items) {
        if (item.path.endsWith(QLatin1Char('/'))) {
            // Folders are created before files because QFile::open makes no missing folders; the
            // list's order guarantees this.
            QDir().mkpath(root + "/" + item.path);
            continue;
        }
        QFile file(root + "/" + item.path);
        file.open(QIODevice::WriteOnly);
        // resize() grows the empty file to the item's length, so each file has the right size
        // without any data being written.
        file.resize(item.size);
    }
    return root;
}

FileTreeEntryList TestDiscEstimate::entriesOf(const QList<Item> &items)
{
    FileTreeEntryList entries;
    // A top-level path has no slash, so section(0, -2) gives the empty string, which maps to the
    // root's id 0.
    QHash<QString, qint64> ids{{QString(), 0}};
    qint64 next = 1;
    for (const Item &item : items) {
        const bool folder = item.path.endsWith(QLatin1Char('/'));
        const QString path = folder ? item.path.chopped(1) : item.path;
        FileTreeEntry entry;
        entry.id = next++;
        // For "a/b/c/x5" the parent key is "a/b/c", the id stored when that folder was added. An
        // unknown key falls back to 0, the root.
        entry.parentId = ids.value(path.section(QLatin1Char('/'), 0, -2));
        entry.type = folder ? ItemTypeFolder : ItemTypeFile;
        entry.name = path.section(QLatin1Char('/'), -1);
        entry.size = item.size;
        if (folder)
            ids.insert(path, entry.id);
        entries.append(entry);
    }
    return entries;
}

qint64 TestDiscEstimate::isoSize(const QString &root, const QList<Item> &items)
{
    char message[DISCENGINE_MESSAGE_SIZE] = {};
    int status = 0;
    DiscEngineHandle tree = nullptr;
    DiscEngine_ISO9660JolietFileTree_Create(&tree, message, sizeof message, &status, quiet, nullptr,
                                            1, 1, 1, 1);
    // Engine nodes are keyed by the same relative paths, with the empty path as the root, just as
    // in entriesOf.
    QHash<QString, DiscEngineNode> nodes{{QString(), DiscEngine_ISO9660JolietFileTree_GetRoot(tree)}};
    for (const Item &item : items) {
        const bool folder = item.path.endsWith(QLatin1Char('/'));
        const QString path = folder ? item.path.chopped(1) : item.path;
        DiscEngineNode parent = nodes.value(path.section(QLatin1Char('/'), 0, -2)), node = nullptr;
        DiscEngine_ISO9660JolietFileTree_Add(
            tree, message, sizeof message, &status,
            folder ? nullptr : QFile::encodeName(root + "/" + path).constData(),
            folder ? path.section(QLatin1Char('/'), -1).toUtf8().constData() : nullptr, 2, &parent,
            &node);
        // Only folders can be parents, so only their nodes are kept.
        if (folder)
            nodes.insert(path, node);
    }
    DiscEngine_ISO9660JolietFileTree_BuildImage(tree, message, sizeof message, &status, 0, 0, 1,
                                                "ESTIMATE", "", "");
    std::uint32_t high = 0;
    // The size comes back in two 32-bit halves. For example, high 1 and low 0 give 4,294,967,296
    // bytes.
    const std::uint32_t low = DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(tree, &high);
    DiscEngine_Destroy(&tree);
    return qint64((quint64(high) << 32) | low);
}

qint64 TestDiscEstimate::udfSize(const QString &root, const QList<Item> &items)
{
    DiscEngineHandle folders = nullptr, volume = nullptr, tree = nullptr;
    DiscEngine_UDF2_DirectoryRootCreate(&folders, nullptr);
    // Here the root of the lookup is the UDF directory root itself.
    QHash<QString, DiscEngineNode> nodes{{QString(), folders}};
    for (const Item &item : items) {
        const bool folder = item.path.endsWith(QLatin1Char('/'));
        const QString path = folder ? item.path.chopped(1) : item.path;
        DiscEngineNode parent = nodes.value(path.section(QLatin1Char('/'), 0, -2)), node = nullptr;
        // UDF names are passed as UTF-16, so the Cyrillic names reach the engine unchanged.
        const std::u16string name = path.section(QLatin1Char('/'), -1).toStdU16String();
        if (folder) {
            DiscEngine_UDF2_DirectoryUnicodeCreate(&node, name.c_str(), nullptr, parent);
            nodes.insert(path, node);
        } else {
            DiscEngine_UDF2_FileUnicodeCreate(&node, name.c_str(),
                                              (root + "/" + path).toStdU16String().c_str(), nullptr,
                                              parent);
        }
    }
    const unsigned char stamp[DISCENGINE_UDF_TIMESTAMP_SIZE] = {0xEA, 0x07, 12, 12, 12, 0, 0, 0, 0, 0};
    DiscEngine_UDF2_VolumeUnicodeCreate(&volume, folders, u"ESTIMATE", 1, 0, stamp, 5, 0);
    DiscEngine_UDF2_ISO9660FileTreeCreate(&tree, volume);
    std::uint32_t high = 0;
    const std::uint32_t low = DiscEngine_ISO9660JolietFileTree_GetSizeInUCHARs(tree, &high);
    // Handles are destroyed in the reverse of their creation order: tree, then volume, then
    // folders.
    DiscEngine_Destroy(&tree);
    DiscEngine_Destroy(&volume);
    DiscEngine_Destroy(&folders);
    return qint64((quint64(high) << 32) | low);
}

void TestDiscEstimate::estimateMatchesTheImage_data()
{
    QTest::addColumn<QList<Item>>("items");
    QList<Item> small;
    // 20 folders of 150 files each gives 3,000 files of 1,024 to 1,173 bytes.
    for (int folder = 0; folder < 20; ++folder) {
        small << Item{QStringLiteral("d%1/").arg(folder)};
        for (int file = 0; file < 150; ++file)
            small << Item{QStringLiteral("d%1/photo_%2.jpg").arg(folder).arg(file), 1024 + file};
    }
    QTest::newRow("3,000 small files in 20 folders") << small;

    // 300 rounds add three files each, 900 in all; the 300 in a/b/c are empty.
    QList<Item> names{{"Urlaubsfotos Sommer 2026 am Meer/"}, {"Пример/"}, {"a/"}, {"a/b/"}, {"a/b/c/"}};
    for (int i = 0; i < 300; ++i) {
        names << Item{QStringLiteral("Urlaubsfotos Sommer 2026 am Meer/A rather long file name that "
                                     "goes past what Joliet keeps, number %1.jpeg")
                          .arg(i),
                      5000}
              << Item{QStringLiteral("Пример/файл с длинным названием %1.txt").arg(i), 700}
              << Item{QStringLiteral("a/b/c/x%1").arg(i), 0};
    }
    QTest::newRow("long, non-ASCII and empty") << names;

    QList<Item> large{{"big/"}};
    for (int i = 0; i < 6; ++i)
        large << Item{QStringLiteral("big/part%1.bin").arg(i), (qint64(i) + 1) * 7'000'001};
    QTest::newRow("large files") << large;
}

void TestDiscEstimate::estimateMatchesTheImage()
{
    QFETCH(QList<Item>, items);
    // The first eight characters of the three tags ("3,000 sm", "long, no", "large fi") differ, so
    // each row writes its own folder.
    const QString root = makeTree(QString::fromLatin1(QTest::currentDataTag()).left(8), items);
    const FileTreeEntryList entries = entriesOf(items);
    for (const int fs : {0, 1}) {
        const qint64 real = fs == 0 ? isoSize(root, items) : udfSize(root, items);
        const qint64 estimate = estimateDiscBytes(entries, fs);
        QVERIFY(real > 0);
        qInfo("file system %d: estimate %lld, image %lld bytes", fs, estimate, real);
        // Measured relative to the real image: a 10,000,000-byte image lets the estimate be off by
        // up to 50,000 bytes either way.
        const double off = double(estimate - real) / double(real);
        QVERIFY2(std::abs(off) <= 0.005,
                 qPrintable(QStringLiteral("file system %1: estimate %2, image %3 (%4 sectors off)")
                                .arg(fs)
                                .arg(estimate)
                                .arg(real)
                                .arg((estimate - real) / 2048)));
    }
}

QTEST_GUILESS_MAIN(TestDiscEstimate)
#include "test_disc_estimate.moc"
