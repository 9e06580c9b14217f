#pragma once

#include <QObject>
#include <QString>

// The one object through which engine callbacks and the burn worker's log
// lines reach the interface. Its signals are emitted on the worker thread and
// delivered queued to the main window, so no worker ever touches a widget.
class mynotifysystem : public QObject {
    Q_OBJECT
public:
    explicit mynotifysystem(QObject *parent = nullptr);

    // Emits setProgress(percent).
    void sendProgress(int percent);
    // Emits writeIntoLogView(level, text); level 0 information, 1 warning, 2 error.
    void sendLog(int level, const QString &text);

signals:
    void setProgress(int percent);
    void needOpenProgessForm(QString title, quint64 total);
    void needCloseProgessForm();
    void needSetProgressFormTitle(QString title);
    void writeIntoLogView(int level, QString text);
};

// The process-wide notifier, created at start-up with the main window as its
// parent; null before that and after the window is gone.
extern mynotifysystem *notifySystem;
