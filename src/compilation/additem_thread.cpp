#include "compilation/additem_thread.h"

#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/DirectoryListing.h"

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
    for (const QString &path : std::as_const(inputPaths)) {
        if (stopRequested)
            break;
        addInputPath(path);
    }
    finishBuilding();
    emit additemToFileTreeFinished(target());
}

void additem_thread::addInputPath(QString path)
{
    const bool contentsOnly = path.endsWith(QLatin1Char('*'));
    if (contentsOnly)
        path.chop(1);
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    report(absolute, true);

    DirectoryEntry entry = examinePath(absolute);
    entry.name = info.fileName();
    const QString sourceDir = QFileInfo(absolute).path();
    if (entry.kind == DirectoryEntry::Kind::File) {
        addEntry(entry, sourceDir, nullptr);
    } else if (entry.kind == DirectoryEntry::Kind::Folder) {
        if (contentsOnly) {
            addFolderContents(absolute, nullptr);
        } else {
            // A file-system root has no name of its own.
            const QString shown = entry.name.isEmpty()
                ? QStringLiteral("Local disk (%1)").arg(path.left(1))
                : QString();
            if (CompilationItem *folder = addEntry(entry, sourceDir, nullptr, shown))
                addFolderContents(absolute, folder);
        }
    }
    // Anything else (gone, a device, a pipe) is skipped without a word.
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
    const QString upperName = entry.name.toUpper();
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
    data.upperName = upperName;
    data.sourceDir = sourceDir;
    data.size = isFolder ? 0 : entry.size;
    data.modifiedMsecs = entry.modifiedMsecs;
    data.rootLabel = shownName;
    auto *item = new CompilationItem(data);
    place(item, parent, upperName);
    return item;
}

void additem_thread::addFolderContents(const QString &folderPath, CompilationItem *parent)
{
    const DirectoryEntry self = examinePath(folderPath);
    const std::pair<quint64, quint64> identity{self.device, self.inode};
    if (foldersOnPath.contains(identity)) {
        emit writeIntoLogView(1, tr("Skipped %1: the folder is inside itself (through a link or a "
                                    "mount), so its contents are already on the way")
                                     .arg(QDir::toNativeSeparators(folderPath)));
        return;
    }
    foldersOnPath.insert(identity);

    std::vector<DirectoryEntry> entries;
    listDirectory(folderPath, entries); // an unreadable folder adds nothing
    for (const DirectoryEntry &entry : entries) {
        if (stopRequested)
            break;
        if (reportDue())
            report(childPath(folderPath, entry.name));
        if (!entry.nameIsValid) {
            emit writeIntoLogView(
                1, tr("Skipped %1: its name is not valid in this system's character encoding")
                       .arg(QDir::toNativeSeparators(childPath(folderPath, entry.printableName))));
            continue;
        }
        if (entry.kind == DirectoryEntry::Kind::File) {
            addEntry(entry, folderPath, parent);
        } else if (entry.kind == DirectoryEntry::Kind::Folder) {
            if (CompilationItem *folder = addEntry(entry, folderPath, parent))
                addFolderContents(childPath(folderPath, entry.name), folder);
        }
    }
    foldersOnPath.remove(identity);
}

void additem_thread::waitForStopAfterConflict(const QString &name)
{
    emit hasConflict(name);
    while (!stopRequested)
        msleep(50);
}

