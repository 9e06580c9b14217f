#pragma once

#include <QFileDialog>
#include <QStringList>

// Every file and folder dialog of the program goes through here, so that a
// test can answer one without a dialog blocking it (setNext...).
namespace FileDialog {

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &directory,
                             const QString &filter, QFileDialog::Options options = {});
QString getOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter, QFileDialog::Options options = {});
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter, QFileDialog::Options options = {});
// A folder; with `acceptLabel` set, the framework's own dialog is used with
// that label on its accept button.
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &directory,
                             QFileDialog::Options options, const QString &acceptLabel = {});

// The answer of the next dialog, given without showing it; an empty answer
// stands for a cancelled dialog.
void setNextAnswer(const QStringList &paths);

} // namespace FileDialog
