#pragma once

#include <QString>
#include <QThread>

class QTreeWidgetItem;

// Writes the compilation below the root to a collection file. The file is
// replaced only when everything was written: a failed save leaves the
// earlier file as it was.
class save_thread : public QThread {
    Q_OBJECT
public:
    enum Result { Saved = 0, CannotWrite = 1, NameDoesNotFit = 3 };

    explicit save_thread(QObject *parent = nullptr);
    ~save_thread() override;

    void prepare(QTreeWidgetItem *rootItem, const QString &fileName);
    QString fileNameSaved() const { return fileName; }
    // After NameDoesNotFit: the item whose name or path holds a line feed.
    QString unfitItem() const { return m_unfitItem; }
    // After CannotWrite: what the system said.
    QString errorText() const { return m_errorText; }

signals:
    void saveItemFromFileTreeFinished(int result);
    void setProgressBarProc(int percent);

protected:
    void run() override;

private:
    int save();
    bool findUnfitItem();

    QTreeWidgetItem *root = nullptr;
    QString fileName;
    QString m_unfitItem;
    QString m_errorText;
};
