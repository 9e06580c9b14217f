#pragma once

#include "compilation/CountdownProgress.h"
#include "compilation/FileTreeEntryList.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QThread>

#include <atomic>

class CompilationItem;
class QTreeWidgetItem;

// Reads a collection file into detached items and records; the interface
// thread attaches them in the completion slot. Files that no longer exist are
// logged and left out. A stopped load discards everything it built.
class load_thread : public QThread {
    Q_OBJECT
public:
    enum Result { Loaded = 0, CannotRead = 1, FilesMissing = 2 };
    // Deeper than any disc's path limit allows; refused rather than built.
    static constexpr qint64 kMaxDepth = 1000;

    explicit load_thread(QObject *parent = nullptr);
    ~load_thread() override;

    void prepare(const QString &fileName, QTreeWidgetItem *targetItem);
    void requestStop() { stopRequested = true; }
    bool wasStopped() const { return stopRequested; }
    QList<QTreeWidgetItem *> takeNewTopLevelItems();

signals:
    void loadItemToFileTreeFinished(QTreeWidgetItem *target, int result);
    void addingItem(QString path);
    void setProgressBarVisible();
    void setProgressBarProc(int percent);
    void writeIntoLogView(int level, QString text);

protected:
    void run() override;

private:
    int load();
    void addItem(CompilationItem *item, CompilationItem *parent, const QString &upperName);
    void addFile(const QString &path, CompilationItem *parent);
    CompilationItem *addFolder(const QString &name, CompilationItem *parent);
    void report(const QString &text);
    // A stopped load: destroys what was built, counting down in the progress window.
    void undo();
    // A load that failed half way: the same without progress.
    void discardBuilt();

    std::atomic<bool> stopRequested{false};
    QString fileName;
    QTreeWidgetItem *target = nullptr;
    qint64 targetId = 0;
    int result = Loaded;
    QList<QTreeWidgetItem *> newTopLevelItems;
    FileTreeEntryList pendingRecords;
    qint64 idAtStart = 0;
    CountdownProgress progress;
    QElapsedTimer sinceReport;
};
