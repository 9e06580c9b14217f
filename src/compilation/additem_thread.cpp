#include "compilation/additem_thread.h"

#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/DirectoryListing.h"
#include "compilation/ListingsAhead.h"

#include <QDir>
#include <QFileInfo>
#include <QTreeWidgetItem>

namespace {

QString childPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

additem_thread::additem_thread(QObject *parent) : ItemBuildingThread(parent) {}

additem_thread::~additem_thread() = default;

void additem_thread::prepare(const QStringList &paths, QTreeWidgetItem *targetItem)
{
    inputPaths = paths;
    setTarget(targetItem);
}

void additem_thread::run()
{
    beginBuilding();
    foldersOnPath.clear();
    listings = std::make_unique<ListingsAhead>();
    for (const QString &path : std::as_const(inputPaths)) {
        if (stopRequested)
            break;
        addInputPath(path);
    }
    listings.reset();
    finishBuilding();
    emit additemToFileTreeFinished(target());
}

void additem_thread::addInputPath(QString path)
{
    const bool contentsOnly = path.endsWith(QLatin1Char('*'));
    if (contentsOnly)
        path.chop(1);
    // The name comes from the cleaned absolute path: "photos/" (tab
    // completion) is "photos", "." is the current folder's own name.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    report(absolute, true);

    DirectoryEntry entry = examinePath(absolute);
    entry.name = QFileInfo(absolute).fileName();
    const QString sourceDir = QFileInfo(absolute).path();
    if (entry.kind == DirectoryEntry::Kind::File) {
        addEntry(entry, sourceDir, nullptr);
    } else if (entry.kind == DirectoryEntry::Kind::Folder) {
        if (contentsOnly) {
            addFolderContents(absolute, nullptr);
        } else {
            // The file-system root has no name of its own; it gets one a
            // disc can hold.
            const QString shown = entry.name.isEmpty() ? QStringLiteral("Local disk") : QString();
            if (CompilationItem *folder = addEntry(entry, sourceDir, nullptr, shown))
                addFolderContents(absolute, folder);
        }
    } else {
        leaveOut(absolute, reasonLeftOut(entry));
    }
}

bool additem_thread::clashes(const QString &upperName, qint64 parentId, bool parentIsNew)
{
    // Two sources of one name reaching the same folder in this very run
    // clash too: the disc could not hold both. A folder built in this run
    // has no children in the compilation yet.
    if (!parentIsNew && fileTreeEntries.findUpperName(upperName, -1, parentId).found())
        return true;
    return pendingRecords.findUpperName(upperName, -1, parentId).found();
}

CompilationItem *additem_thread::addEntry(const DirectoryEntry &entry, const QString &sourceDir,
                                          CompilationItem *parent, const QString &shownName)
{
    const qint64 parentId = parentIdOf(parent);
    const QString upperName = upperCasedName(entry.name);
    const QString shown = shownName.isEmpty() ? entry.name : shownName;
    if (clashes(shownName.isEmpty() ? upperName : shownName.toUpper(), parentId, parent)) {
        waitForStopAfterConflict(shown);
        return nullptr;
    }
    const bool isFolder = entry.kind == DirectoryEntry::Kind::Folder;
    CompilationItem::Data data;
    data.type = isFolder ? ItemTypeFolder : ItemTypeFile;
    data.id = nextItemId;
    data.name = entry.name;
    data.sourceDir = sourceDir;
    data.size = isFolder ? 0 : entry.size;
    data.modifiedMsecs = entry.modifiedMsecs;
    auto *item = new CompilationItem(data, shownName);
    place(item, parent, upperName);
    return item;
}

bool additem_thread::loopsBack(const QString &folderPath)
{
    const DirectoryEntry self = examinePath(folderPath);
    if (!foldersOnPath.contains({self.device, self.inode}))
        return false;
    emit writeIntoLogView(1, tr("Skipped %1: the folder is inside itself (through a link or a "
                                "mount), so its contents are already on the way")
                                 .arg(QDir::toNativeSeparators(folderPath)));
    return true;
}

void additem_thread::addFolderContents(const QString &folderPath, CompilationItem *parent)
{
    if (loopsBack(folderPath))
        return;
    const DirectoryEntry self = examinePath(folderPath);
    const std::pair<quint64, quint64> identity{self.device, self.inode};
    foldersOnPath.insert(identity);

    std::vector<DirectoryEntry> entries;
    QString listingError;
    bool listed = false;
    if (!listings->take(folderPath, entries, listed, listingError))
        listed = listDirectory(folderPath, entries, &listingError);
    if (!listed) {
        // The folder itself stays (it may get other content); what it holds
        // cannot be read, and the user must hear of it.
        leaveOut(folderPath, tr("its contents cannot be read (%1)").arg(listingError));
    }
    // The folders below are entered in the listing's order, each as soon
    // as the items before it are built.
    std::vector<QString> subfolders;
    for (const DirectoryEntry &entry : entries)
        if (entry.kind == DirectoryEntry::Kind::Folder && entry.nameIsValid)
            subfolders.push_back(childPath(folderPath, entry.name));
    listings->expect(subfolders);
    for (const DirectoryEntry &entry : entries) {
        if (stopRequested)
            break;
        if (reportDue())
            report(childPath(folderPath, entry.name));
        if (!entry.nameIsValid) {
            countLeftOutSource();
            emit writeIntoLogView(
                1, tr("Skipped %1: its name is not valid in this system's character encoding")
                       .arg(QDir::toNativeSeparators(childPath(folderPath, entry.printableName))));
            continue;
        }
        if (entry.kind == DirectoryEntry::Kind::File) {
            addEntry(entry, folderPath, parent);
        } else if (entry.kind == DirectoryEntry::Kind::Folder) {
            // A link back to a folder on the way gets no item at all, not
            // an empty folder on the disc.
            const QString path = childPath(folderPath, entry.name);
            if (loopsBack(path))
                continue;
            if (CompilationItem *folder = addEntry(entry, folderPath, parent))
                addFolderContents(path, folder);
        } else {
            leaveOut(childPath(folderPath, entry.name), reasonLeftOut(entry));
        }
    }
    listings->forget(subfolders); // those passed by: loops, clashes, a stop
    foldersOnPath.remove(identity);
}

void additem_thread::waitForStopAfterConflict(const QString &name)
{
    emit hasConflict(name);
    while (!stopRequested)
        msleep(50);
}

