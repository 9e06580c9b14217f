#pragma once

#include <QMainWindow>
#include <QStringList>

// The main window. This build has only its bare frame: the window title and
// the two slots through which the notifier reaches it. The event view, the
// compilation view, the controls and the wait form are not built yet.
class qorvPellandra : public QMainWindow {
    Q_OBJECT
public:
    explicit qorvPellandra(QWidget *parent = nullptr, Qt::WindowFlags flags = {});

    // Lines received so far, as "level: text"; the event view will replace this.
    const QStringList &receivedLogLines() const { return m_logLines; }

public slots:
    void writeIntoLogView(int level, QString text);
    void setProgressBarProc_waitForm(int percent);

private:
    QStringList m_logLines;
};
