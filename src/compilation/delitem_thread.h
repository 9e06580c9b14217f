#pragma once

#include "compilation/CountdownProgress.h"

#include <QList>
#include <QThread>

class QTreeWidgetItem;

// Destroys items that the interface thread has already taken out of the
// view, with their subtrees, and removes their records. Cannot be stopped.
class delitem_thread : public QThread {
    Q_OBJECT
public:
    explicit delitem_thread(QObject *parent = nullptr);
    ~delitem_thread() override;

    // The detached items to destroy in the next run (interface thread, while idle).
    void prepare(const QList<QTreeWidgetItem *> &detachedItems) { items = detachedItems; }

signals:
    void delItemFromFileTreeFinished();
    void setProgressBarProc(int percent);

protected:
    void run() override;

private:
    QList<QTreeWidgetItem *> items;
    CountdownProgress progress;
};
