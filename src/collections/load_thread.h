#pragma once

#include "compilation/ItemBuildingThread.h"

#include <QHash>
#include <QString>

#include <utility>

class CompilationItem;
class QTreeWidgetItem;

// Reads a collection file into detached items and records; the interface
// thread attaches them in the completion slot. Files that no longer exist,
// are not files, or would share a name with an item loaded before them are
// logged, counted and left out. A stopped load discards everything it built.
class load_thread : public ItemBuildingThread {
    Q_OBJECT
public:
    enum Result { Loaded = 0, CannotRead = 1, FilesMissing = 2 };
    // Deeper than any disc's path limit allows; refused rather than built.
    static constexpr qint64 kMaxDepth = 1000;

    explicit load_thread(QObject *parent = nullptr);
    ~load_thread() override;

    void prepare(const QString &fileName, QTreeWidgetItem *targetItem);

signals:
    void loadItemToFileTreeFinished(QTreeWidgetItem *target, int result);

protected:
    void run() override;

private:
    int load();
    // False when the file was left out (logged and counted).
    bool addFile(const QString &path, CompilationItem *parent);
    // The folder item for a "[D]" line: a later line naming a folder that
    // already stands at that level continues it, so no two siblings share
    // a name. Null when a file of that name is already there (logged).
    CompilationItem *addFolder(const QString &name, CompilationItem *parent);

    QString fileName;
    // The folders this run built, by (parent identifier, upper-cased name).
    QHash<std::pair<qint64, QString>, CompilationItem *> loadedFolders;
};
