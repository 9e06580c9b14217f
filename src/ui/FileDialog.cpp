/*
 * Wraps the QFileDialog helpers behind one stored answer. setNextAnswer fills it, and each dialog
 * function first takes it, which clears it, and returns it instead of opening a dialog.
 */
#include "ui/FileDialog.h"

#include <optional>

namespace FileDialog {
namespace {

// One slot, not a queue: a second setNextAnswer before a dialog replaces the first.
std::optional<QStringList> queued;

std::optional<QStringList> takeQueued()
{
    return std::exchange(queued, std::nullopt);
}

} // namespace

void setNextAnswer(const QStringList &paths)
{
    queued = paths;
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory,
                             const QString &filter, QFileDialog::Options options)
{
    if (auto answer = takeQueued())
        return *answer;
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter, nullptr, options);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter, QFileDialog::Options options)
{
    // value(0) gives an empty string for an empty list, which reads as a cancelled dialog.
    if (auto answer = takeQueued())
        return answer->value(0);
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, nullptr, options);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter, QFileDialog::Options options)
{
    if (auto answer = takeQueued())
        return answer->value(0);
    return QFileDialog::getSaveFileName(parent, caption, directory, filter, nullptr, options);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory,
                             QFileDialog::Options options, const QString &acceptLabel)
{
    if (auto answer = takeQueued())
        return answer->value(0);
    // The static helper takes no accept label, so it is used only when no label is given.
    if (acceptLabel.isEmpty())
        return QFileDialog::getExistingDirectory(parent, caption, directory, options);
    QFileDialog dialog(parent, caption, directory);
    dialog.setFileMode(QFileDialog::Directory);
    // DontUseNativeDialog makes the framework's own dialog appear, and that dialog carries the
    // label.
    dialog.setOptions(options | QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    // Cancelling and accepting with nothing selected both give an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

} // namespace FileDialog
