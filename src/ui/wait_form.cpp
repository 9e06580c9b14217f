#include "ui/wait_form.h"

#include "ui/wait_widget.h"

#include <QCloseEvent>

wait_form::wait_form(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      eraseTimer(new QTimer(this))
{
    ui.setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    ui.progressBar->move(ui.progressBar->x(), 15);

    indicator = new wait_widget(this);
    indicator->setGeometry(5, 5, 50, 50);
    indicator->hide();

    connect(eraseTimer, &QTimer::timeout, this, &wait_form::setEraseProc);
}

void wait_form::prepare(bool cancellable)
{
    ui.pushButton->setVisible(cancellable);
    ui.pushButton->setEnabled(cancellable);
    allowClose = false;
    ui.label_2->setText(QString());
    ui.label->show();
    ui.progressBar->hide();
    indicator->init();
}

void wait_form::setTitles(const QString &title, const QString &text)
{
    if (eraseTimer->isActive())
        eraseTimer->stop();
    if (!title.isEmpty()) {
        setWindowTitle(title);
        baseTitle = title;
    }
    ui.label->show();
    ui.progressBar->hide();
    ui.label->setText(text);
}

void wait_form::setProgressBarVisible()
{
    ui.label->hide();
    ui.progressBar->show();
}

void wait_form::showPercentInTitle(int value)
{
    setWindowTitle(QStringLiteral("%1 - %2%").arg(baseTitle).arg(value));
}

void wait_form::setProgressBarProc(int value)
{
    ui.progressBar->setValue(value);
    showPercentInTitle(value);
}

void wait_form::startTimerErase(int interval)
{
    baseTitle = windowTitle();
    ui.label->hide();
    ui.progressBar->show();
    ui.progressBar->setValue(0);
    eraseTimer->start(interval);
}

void wait_form::setEraseProc()
{
    const int value = ui.progressBar->value() + 1;
    ui.progressBar->setValue(value);
    showPercentInTitle(value);
    if (value >= 100)
        eraseTimer->stop();
}

void wait_form::on_pushButton_clicked()
{
    ui.pushButton->setEnabled(false);
    ui.label_2->setText(tr("Canceling..."));
    emit needStopOperation();
}

void wait_form::closeEvent(QCloseEvent *event)
{
    if (!allowClose) {
        event->ignore();
        return;
    }
    if (eraseTimer->isActive())
        eraseTimer->stop();
    indicator->stop();
    event->accept();
    allowClose = false;
    ui.progressBar->setValue(0);
    ui.label_2->setText(QString());
    ui.label->setText(QString());
}

void wait_form::reject()
{
    if (allowClose)
        QDialog::reject();
}
