#include "collections/load_thread.h"

#include "collections/CollectionFormat.h"
#include "compilation/Compilation.h"
#include "compilation/CompilationItem.h"
#include "compilation/DirectoryListing.h"
#include "compilation/DisplayPath.h"
#include "compilation/ItemDestruction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

namespace {
constexpr qint64 kReportIntervalMs = 50;
}

load_thread::load_thread(QObject *parent) : QThread(parent)
{
    qRegisterMetaType<QTreeWidgetItem *>("QTreeWidgetItem*");
}

load_thread::~load_thread()
{
    requestStop();
    wait();
    qDeleteAll(newTopLevelItems);
}

void load_thread::prepare(const QString &name, QTreeWidgetItem *targetItem)
{
    stopRequested = false;
    fileName = name;
    target = targetItem;
    targetId = targetItem ? targetItem->text(ColumnId).toLongLong() : 0;
}

QList<QTreeWidgetItem *> load_thread::takeNewTopLevelItems()
{
    return std::exchange(newTopLevelItems, {});
}

void load_thread::run()
{
    qDeleteAll(newTopLevelItems);
    newTopLevelItems.clear();
    pendingRecords.clear();
    idAtStart = nextItemId;
    sinceReport.invalidate();

    result = load();
    if (stopRequested)
        undo();
    else if (result == CannotRead)
        discardBuilt();
    else
        fileTreeEntries.appendAll(std::move(pendingRecords));
    emit loadItemToFileTreeFinished(target, result);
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

void load_thread::report(const QString &text)
{
    if (sinceReport.isValid() && sinceReport.elapsed() < kReportIntervalMs)
        return;
    emit addingItem(displayPath(text));
    sinceReport.restart();
}

void load_thread::addItem(CompilationItem *item, CompilationItem *parent, const QString &upperName)
{
    const CompilationItem::Data &data = item->itemData();
    const qint64 parentId = parent ? parent->id() : targetId;
    pendingRecords.append(
        FileTreeEntry{data.id, parentId, data.type, data.name, data.sourceDir, data.size, item},
        upperName);
    ++nextItemId;
    if (parent)
        parent->addChild(item);
    else
        newTopLevelItems.append(item);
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
    addItem(new CompilationItem(data), parent, data.upperName);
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
    addItem(folder, parent, data.upperName);
    return folder;
}

void load_thread::undo()
{
    emit setProgressBarVisible();
    progress.start(pendingRecords.size());
    destroyItems(std::exchange(newTopLevelItems, {}), [this](QTreeWidgetItem *) {
        if (const auto percent = progress.step())
            emit setProgressBarProc(*percent);
    });
    pendingRecords.clear();
    nextItemId = idAtStart;
}

void load_thread::discardBuilt()
{
    destroyItems(std::exchange(newTopLevelItems, {}), [](QTreeWidgetItem *) {});
    pendingRecords.clear();
    nextItemId = idAtStart;
}
