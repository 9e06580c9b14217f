/*
 * Provides a modal progress dialog that the main window drives through a fixed cycle. prepare()
 * readies it, setTitles() shows a text line, and setProgressBarVisible() with setProgressBarProc()
 * switch to the bar and fill it. closeEvent() and reject() refuse every close until the owner sets
 * allowClose, so neither the close button nor Escape ends it. startTimerErase() animates the bar
 * from a timer, and Cancel only disables itself and emits needStopOperation.
 */
#include "ui/wait_form.h"

#include "ui/wait_widget.h"

#include <QCloseEvent>

#include <algorithm>

wait_form::wait_form(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      eraseTimer(new QTimer(this))
{
    ui.setupUi(this);
    // ApplicationModal blocks input to every other window while the form is shown.
    setWindowModality(Qt::ApplicationModal);
    ui.progressBar->move(ui.progressBar->x(), 15);
    fitToFont();

    indicator = new wait_widget(this);
    indicator->setGeometry(5, 5, 50, 50);
    indicator->hide();

    connect(eraseTimer, &QTimer::timeout, this, &wait_form::setEraseProc);
}

void wait_form::fitToFont()
{
    // The form's pixel sizes hold a small font only: taller text would be
    // cut, and the bar's percentage and step words would not show. Each row
    // grows with the font; the width stays.
    const int line = fontMetrics().height();
    ui.progressBar->setTextVisible(true);
    // A bar hinting 20 pixels gives top 8 and a second row at max(33, 8+20+4) = 33. A 14-pixel bar
    // gives top 15 and max(33, 15+14+4) = 33 as well.
    const int barHeight = std::max(14, ui.progressBar->sizeHint().height());
    const int top = barHeight > 14 ? 8 : 15;
    ui.progressBar->setGeometry(60, top, 285, barHeight);
    ui.label->setGeometry(60, top, 281, std::max(20, line + 4));
    const int below = std::max(33, top + barHeight + 4);
    const QSize button = ui.pushButton->sizeHint().expandedTo(QSize(75, 23));
    // The button's right edge stays at x = 346, 3 pixels inside the fixed width of 349.
    ui.pushButton->setGeometry(346 - button.width(), below, button.width(), button.height());
    ui.label_2->setGeometry(60, below, ui.pushButton->x() - 64, std::max(16, line + 2));
    setFixedSize(349, std::max(60, below + button.height() + 4));
}

void wait_form::showStepInBar()
{
    // The step's words and its percentage inside the bar: a desktop
    // without title bars never shows the window title.
    ui.progressBar->setFormat(stepText.isEmpty() ? QStringLiteral("%p%")
                                                 : stepText + QStringLiteral(" \u2013 %p%"));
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
    if (!text.isEmpty() || !title.isEmpty())
        stepText = text.isEmpty() ? title : text;
    showStepInBar();
}

void wait_form::setProgressBarVisible()
{
    ui.label->hide();
    showStepInBar();
    ui.progressBar->show();
}

void wait_form::showPercentInTitle(int value)
{
    // A base title of "Erasing" and a value of 37 give "Erasing - 37%".
    setWindowTitle(QStringLiteral("%1 - %2%").arg(baseTitle).arg(value));
}

void wait_form::setProgressBarProc(int value)
{
    ui.progressBar->setValue(value);
    showPercentInTitle(value);
}

void wait_form::startTimerErase(int interval)
{
    // The percentage is appended to whatever title is showing when the erase starts.
    baseTitle = windowTitle();
    ui.label->hide();
    showStepInBar();
    ui.progressBar->show();
    ui.progressBar->setValue(0);
    eraseTimer->start(interval);
}

void wait_form::setEraseProc()
{
    // The bar advances one percent per tick and stops at 100, so an interval of 600 ms fills it in
    // 60 s.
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
    // allowClose is cleared again, so every later close needs the owner's permission once more.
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
