/*
 * Loads a collection file on a worker thread into compilation items under the target given to
 * prepare(). run() opens the build, load() turns each reader event into a file or folder through
 * addFile() and addFolder(), and run() then keeps or discards the result and emits the outcome
 * with the target. Items that cannot be added are left out with a reason, which makes the outcome
 * FilesMissing.
 */
#include "collections/load_thread.h"

#include "collections/CollectionFormat.h"
#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/DirectoryListing.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

load_thread::load_thread(QObject *parent) : ItemBuildingThread(parent) {}

load_thread::~load_thread() = default;

void load_thread::prepare(const QString &name, QTreeWidgetItem *targetItem)
{
    fileName = name;
    setTarget(targetItem);
}

void load_thread::run()
{
    beginBuilding();
    loadedFolders.clear();
    const int result = load();
    loadedFolders.clear();
    // A file that cannot be opened or nests too deep leaves nothing behind; a stopped load, like
    // any other outcome, keeps what was built.
    if (result == CannotRead && !stopRequested)
        discardBuilt();
    else
        finishBuilding();
    emit loadItemToFileTreeFinished(target(), result);
}

int load_thread::load()
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return CannotRead;
    collection::Reader reader(&file);
    collection::Event event;
    // The open folders, innermost last; null for a folder left out, whose
    // contents are left out with it.
    std::vector<CompilationItem *> folders;
    qsizetype foldersLeftOut = 0;
    int outcome = Loaded;
    while (!stopRequested && reader.next(event)) {
        CompilationItem *parent = folders.empty() ? nullptr : folders.back();
        switch (event.kind) {
        case collection::Event::File:
            // Files inside a left-out folder are left out with it.
            if (foldersLeftOut > 0 || !addFile(event.text, parent))
                outcome = FilesMissing;
            break;
        case collection::Event::FolderStart: {
            // The reader has already counted this folder in its depth; going too deep abandons the
            // whole load.
            if (reader.depth() > kMaxDepth) {
                emit writeIntoLogView(2, tr("%1 nests folders deeper than %2 levels, more than "
                                            "any disc can hold")
                                             .arg(QDir::toNativeSeparators(fileName))
                                             .arg(kMaxDepth));
                return CannotRead;
            }
            // Folders inside a left-out one are pushed as null too, so foldersLeftOut counts every
            // null on the stack and their contents stay out until each one closes.
            CompilationItem *folder = foldersLeftOut > 0 ? nullptr : addFolder(event.text, parent);
            if (!folder) {
                ++foldersLeftOut;
                outcome = FilesMissing;
            }
            folders.push_back(folder);
            break;
        }
        case collection::Event::FolderEnd:
            if (!folders.empty()) {
                if (!folders.back())
                    --foldersLeftOut;
                folders.pop_back();
            }
            break;
        case collection::Event::LineTooLong:
            leaveOut(event.text + QStringLiteral("…"),
                     tr("the line is longer than any path this system allows"));
            outcome = FilesMissing;
            break;
        }
    }
    return outcome;
}

bool load_thread::addFile(const QString &path, CompilationItem *parent)
{
    report(path);
    const QFileInfo info(path);
    const DirectoryEntry entry = examinePath(info.absoluteFilePath());
    // A dangling link is not "not found": it falls through to the kind check below and is left out
    // with its own reason.
    if (entry.kind == DirectoryEntry::Kind::Missing && !entry.isLink) {
        countLeftOutSource();
        emit writeIntoLogView(1, tr("File not found %1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (entry.kind == DirectoryEntry::Kind::Folder) {
        // A collection names folders by "[D]" lines with their contents;
        // taken as a file, this one would reach the disc empty.
        leaveOut(path, tr("it is a folder, not a file"));
        return false;
    }
    if (entry.kind != DirectoryEntry::Kind::File) {
        leaveOut(path, reasonLeftOut(entry));
        return false;
    }
    CompilationItem::Data data;
    data.type = ItemTypeFile;
    data.name = info.fileName();
    const QString upperName = upperCasedName(data.name);
    // Names compare in upper case within the same parent, so of "a.txt" and "A.TXT" in one folder
    // only the first is kept.
    if (pendingRecords.findUpperName(upperName, -1, parentIdOf(parent)).found()) {
        leaveOut(path, tr("an item named %1 is already in that folder").arg(data.name));
        return false;
    }
    data.id = nextItemId;
    data.sourceDir = info.path();
    data.size = entry.size;
    data.modifiedMsecs = entry.modifiedMsecs;
    place(new CompilationItem(data), parent, upperName);
    return true;
}

CompilationItem *load_thread::addFolder(const QString &name, CompilationItem *parent)
{
    report(name);
    const QString upperName = upperCasedName(name);
    const qint64 parentId = parentIdOf(parent);
    if (pendingRecords.findUpperName(upperName, -1, parentId).found()) {
        // A folder of the same name made earlier in this load is reused, so two "[D]" blocks of
        // one name merge into one folder.
        const auto known = loadedFolders.constFind({parentId, upperName});
        if (known != loadedFolders.constEnd())
            return *known;
        leaveOut(name, tr("a file of that name is already in that folder; the folder and its "
                          "contents were left out"));
        return nullptr;
    }
    CompilationItem::Data data;
    data.type = ItemTypeFolder;
    data.id = nextItemId;
    data.name = name;
    // The format keeps no dates, so a loaded folder gets the time of loading.
    data.modifiedMsecs = QDateTime::currentMSecsSinceEpoch();
    auto *folder = new CompilationItem(data);
    place(folder, parent, upperName);
    // Keyed by parent id and upper-cased name, the same key the reuse lookup above uses.
    loadedFolders.insert({parentId, upperName}, folder);
    return folder;
}
