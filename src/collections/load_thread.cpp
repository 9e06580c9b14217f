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
    const int result = load();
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
    std::vector<CompilationItem *> folders; // the open folders, innermost last
    int outcome = Loaded;
    while (!stopRequested && reader.next(event)) {
        CompilationItem *parent = folders.empty() ? nullptr : folders.back();
        switch (event.kind) {
        case collection::Event::File:
            if (QFileInfo::exists(event.text)) {
                addFile(event.text, parent);
            } else {
                emit writeIntoLogView(
                    1, tr("File not found %1").arg(QDir::toNativeSeparators(event.text)));
                outcome = FilesMissing;
            }
            break;
        case collection::Event::FolderStart:
            if (reader.depth() > kMaxDepth) {
                emit writeIntoLogView(2, tr("%1 nests folders deeper than %2 levels, more than "
                                            "any disc can hold")
                                             .arg(QDir::toNativeSeparators(fileName))
                                             .arg(kMaxDepth));
                return CannotRead;
            }
            folders.push_back(addFolder(event.text, parent));
            break;
        case collection::Event::FolderEnd:
            if (!folders.empty())
                folders.pop_back();
            break;
        }
    }
    return outcome;
}

void load_thread::addFile(const QString &path, CompilationItem *parent)
{
    report(path);
    const QFileInfo info(path);
    const DirectoryEntry entry = examinePath(info.absoluteFilePath());
    CompilationItem::Data data;
    data.type = ItemTypeFile;
    data.id = nextItemId;
    data.name = info.fileName();
    data.upperName = data.name.toUpper();
    data.sourceDir = info.path();
    data.size = entry.size;
    data.modifiedMsecs = entry.modifiedMsecs;
    place(new CompilationItem(data), parent, data.upperName);
}

CompilationItem *load_thread::addFolder(const QString &name, CompilationItem *parent)
{
    report(name);
    CompilationItem::Data data;
    data.type = ItemTypeFolder;
    data.id = nextItemId;
    data.name = name;
    data.upperName = name.toUpper();
    data.modifiedMsecs = QDateTime::currentMSecsSinceEpoch();
    auto *folder = new CompilationItem(data);
    place(folder, parent, data.upperName);
    return folder;
}
