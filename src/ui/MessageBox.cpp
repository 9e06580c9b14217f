/*
 * Routes every box through answerWithoutShowing. It records the box for lastShown, runs a pending
 * whileBoxIsOpen hook, and then answers from the test queue or, failing that, from
 * PELLANDRA_AUTO_ANSWER. A real QMessageBox appears only when neither source applies, so queued
 * answers win over the environment variable. All of this state lives in file-scope variables
 * shared by every box.
 */
#include "ui/MessageBox.h"

#include <QWidget>
#include <cstdio>
#include <optional>
#include <utility>

namespace MessageBox {
namespace {

QList<Button> queuedAnswers;
Shown lastBox;
QString whileOpenTitle;
std::function<void()> whileBoxIsOpen;

std::optional<bool> environmentAnswer()
{
    // The value is trimmed and lower-cased, so " YES " counts; any other value lets the box be
    // shown.
    const QString value = qEnvironmentVariable("PELLANDRA_AUTO_ANSWER").trimmed().toLower();
    if (value == QLatin1String("yes"))
        return true;
    if (value == QLatin1String("no"))
        return false;
    return std::nullopt;
}

} // namespace

void setWhileBoxIsOpen(const QString &title, std::function<void()> whileOpen)
{
    whileOpenTitle = title;
    whileBoxIsOpen = std::move(whileOpen);
}

QString unattendedLine(const QString &title, const QString &text)
{
    QString line = title + QLatin1String(": ") + text;
    // The carriage-return pair is replaced first, so it becomes one "\n" and no stray "\r" is
    // left.
    line.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return line;
}

Button automaticAnswer(bool yes, Buttons buttons)
{
    static const QList<Button> forYes{QMessageBox::Yes, QMessageBox::Ok};
    static const QList<Button> forNo{QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok};
    // The lists are tried in order: "no" with Ok|Cancel gives Cancel, with Ok alone gives Ok, and
    // with Yes alone gives NoButton.
    for (Button button : yes ? forYes : forNo) {
        if (buttons.testFlag(button))
            return button;
    }
    return QMessageBox::NoButton;
}

namespace {

// The answer given without showing the box, when there is one.
std::optional<Button> answerWithoutShowing(QMessageBox::Icon icon, const QString &title,
                                           const QString &text, Buttons buttons)
{
    lastBox = {title, text, icon};
    if (whileBoxIsOpen && title == whileOpenTitle)
        std::exchange(whileBoxIsOpen, {})();
    if (!queuedAnswers.isEmpty())
        return queuedAnswers.takeFirst();
    if (const auto yes = environmentAnswer()) {
        const QByteArray line = unattendedLine(title, text).toLocal8Bit() + '\n';
        std::fputs(line.constData(), stderr);
        std::fflush(stderr);
        return automaticAnswer(*yes, buttons);
    }
    return std::nullopt;
}

} // namespace

Button show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            Buttons buttons, Button defaultButton)
{
    if (const auto answer = answerWithoutShowing(icon, title, text, buttons))
        return *answer;
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec returns the pressed standard button, which is cast back to Button.
    return static_cast<Button>(box.exec());
}

Button withPixmap(QWidget *parent, const QPixmap &pixmap, const QString &title,
                  const QString &text)
{
    if (const auto answer = answerWithoutShowing(QMessageBox::NoIcon, title, text, QMessageBox::Ok))
        return *answer;
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setIconPixmap(pixmap);
    return static_cast<Button>(box.exec());
}

void setNextAnswer(Button answer)
{
    queuedAnswers.append(answer);
}

Shown lastShown()
{
    return lastBox;
}

void clearLastShown()
{
    lastBox = {};
}

} // namespace MessageBox
