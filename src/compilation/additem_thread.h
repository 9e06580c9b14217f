#pragma once

#include "compilation/ItemBuildingThread.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <memory>
#include <utility>

class CompilationItem;
class ListingsAhead;
struct DirectoryEntry;
class QTreeWidgetItem;

// Adds files and folders from the file system to the compilation. It builds
// detached items and their records away from the view; the interface thread
// attaches them in the completion slot. A name clash or a stop request undoes
// everything the run built.
class additem_thread : public ItemBuildingThread {
    Q_OBJECT
public:
    explicit additem_thread(QObject *parent = nullptr);
    ~additem_thread() override;

    // Sets up the next run (interface thread, while idle). A path ending in
    // "*" adds a folder's contents without an item for the folder itself.
    void prepare(const QStringList &paths, QTreeWidgetItem *targetItem);

signals:
    void hasConflict(QString name);
    void additemToFileTreeFinished(QTreeWidgetItem *target);

protected:
    void run() override;

private:
    void addInputPath(QString path);
    // Builds the item for `entry` below `parent` (null: the target level).
    // Returns the item, or null when it clashed or was skipped.
    CompilationItem *addEntry(const DirectoryEntry &entry, const QString &sourceDir,
                              CompilationItem *parent, const QString &shownName = QString());
    void addFolderContents(const QString &folderPath, CompilationItem *parent);
    // True (and logged) when `folderPath` is a folder already being walked.
    bool loopsBack(const QString &folderPath);
    bool clashes(const QString &upperName, qint64 parentId, bool parentIsNew);
    void waitForStopAfterConflict(const QString &name);

    QStringList inputPaths;
    // Folders on the path being walked (device, inode): a folder met again
    // below itself is not entered, so a loop in the file system ends.
    QSet<std::pair<quint64, quint64>> foldersOnPath;
    // The folders the run enters next, listed beside it (during run() only).
    std::unique_ptr<ListingsAhead> listings;
};
