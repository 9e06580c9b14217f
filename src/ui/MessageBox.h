#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box and question of the program goes through here, so that
// unattended runs and tests never block on a dialog.
//
// When PELLANDRA_AUTO_ANSWER is "yes" or "no", no box is shown: "Title: text"
// is written to standard error as one line (line feeds written as "\n") and
// the box is answered at once: Yes (or OK) for "yes", No (or Cancel, or OK
// when that is the only button) for "no". Tests can also queue an answer with
// setNextAnswer(); it is used once, in place of showing the box.
namespace MessageBox {

using Button = QMessageBox::StandardButton;
using Buttons = QMessageBox::StandardButtons;

Button show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            Buttons buttons = QMessageBox::Ok, Button defaultButton = QMessageBox::NoButton);

inline Button critical(QWidget *parent, const QString &title, const QString &text)
{
    return show(parent, QMessageBox::Critical, title, text);
}
inline Button warning(QWidget *parent, const QString &title, const QString &text)
{
    return show(parent, QMessageBox::Warning, title, text);
}
inline Button information(QWidget *parent, const QString &title, const QString &text)
{
    return show(parent, QMessageBox::Information, title, text);
}
inline Button question(QWidget *parent, const QString &title, const QString &text,
                       Buttons buttons = QMessageBox::Yes | QMessageBox::No,
                       Button defaultButton = QMessageBox::NoButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

// A box with a picture in place of the standard icon (the About box).
Button withPixmap(QWidget *parent, const QPixmap &pixmap, const QString &title,
                  const QString &text);

// The answer the next box gets without being shown (tests); several calls
// queue answers for the boxes that follow, in order.
void setNextAnswer(Button answer);

// Runs `whileOpen` once, the next time a box titled `title` is answered
// without being shown, before the answer is given: what happens in the event
// loop while a person reads that box (a rescan completing, say), in tests.
void setWhileBoxIsOpen(const QString &title, std::function<void()> whileOpen);

// The title and text of the most recent box, shown or answered (tests).
struct Shown {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
Shown lastShown();
void clearLastShown();

// The one-line form written to standard error in unattended runs.
QString unattendedLine(const QString &title, const QString &text);

// The button an automatic answer picks among `buttons`.
Button automaticAnswer(bool yes, Buttons buttons);

} // namespace MessageBox
