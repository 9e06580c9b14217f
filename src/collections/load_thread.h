#pragma once

#include "compilation/ItemBuildingThread.h"

#include <QString>

class CompilationItem;
class QTreeWidgetItem;

// Reads a collection file into detached items and records; the interface
// thread attaches them in the completion slot. Files that no longer exist are
// logged and left out. A stopped load discards everything it built.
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
    void addFile(const QString &path, CompilationItem *parent);
    CompilationItem *addFolder(const QString &name, CompilationItem *parent);

    QString fileName;
};
