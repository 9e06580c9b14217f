#pragma once

#include "ui_wait_form.h"

#include <QDialog>
#include <QTimer>

class wait_widget;

// The small modal progress window shown while a worker runs: a title, a text
// line or a progress bar, the busy indicator and a Cancel button. The user
// cannot close it; the operation's completion slot sets allowClose first.
class wait_form : public QDialog {
    Q_OBJECT
public:
    explicit wait_form(QWidget *parent = nullptr);

    // Readies the form for a new operation; Cancel is shown only when the
    // operation can be stopped.
    void prepare(bool cancellable);
    void setTitles(const QString &title, const QString &text);
    void setProgressBarVisible();
    void setProgressBarProc(int value);
    // Animates the bar from 0 by one step per `interval` ms, for an erase
    // that reports no progress of its own.
    void startTimerErase(int interval);

    bool allowClose = false;

    // For the main window's addingItem() and for tests.
    QLabel *textLabel() const { return ui.label; }
    QLabel *statusLabel() const { return ui.label_2; }
    QProgressBar *progressBar() const { return ui.progressBar; }
    QPushButton *cancelButton() const { return ui.pushButton; }
    wait_widget *busyIndicator() const { return indicator; }
    bool eraseAnimationRunning() const { return eraseTimer->isActive(); }

signals:
    void needStopOperation();

public slots:
    void on_pushButton_clicked();
    void setEraseProc();

protected:
    void closeEvent(QCloseEvent *event) override;
    // Escape would otherwise hide the form behind the running operation's back.
    void reject() override;

private:
    void showPercentInTitle(int value);
    void fitToFont();
    void showStepInBar();

    Ui::wait_formClass ui;
    QString baseTitle;
    QString stepText; // the words the bar shows beside its percentage
    QTimer *eraseTimer;
    wait_widget *indicator;
};
