/*
 * Runs the folder-name dialog in create or rename mode. The constructor sets the mode's texts and
 * lays the form out from font sizes. The OK button stays off while the field is empty. On OK the
 * typed name is looked up among the children of scopeId, and the dialog accepts only if nothing
 * there has that name.
 */
#include "ui/make_newFolder.h"

#include "compilation/ItemReader.h"

#include "compilation/Compilation.h"
#include "compilation/ItemColumns.h"
#include "ui/MessageBox.h"

#include <QTreeWidgetItem>

#include <algorithm>

make_newFolder::make_newFolder(QWidget *parent, Mode dialogMode, QTreeWidgetItem *target)
    : QDialog(parent, Qt::Window | Qt::WindowSystemMenuHint), targetItem(target), mode(dialogMode)
{
    ui.setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    // Rename starts from the current name, so OK is usable at once.
    if (mode == Rename) {
        setWindowTitle(tr("Rename Folder"));
        ui.label->setPixmap(QPixmap(QStringLiteral(":/qorvPellandra/Resources/folder_edit.png")));
        ui.lineEdit->setText(items::nameOf(target));
        ui.pushButton->setText(tr("Rename"));
    } else {
        ui.lineEdit->clear();
        // Create starts empty, with OK off until on_lineEdit_textChanged sees a name.
        ui.pushButton->setEnabled(false);
    }
    fitToFont();
}

void make_newFolder::fitToFont()
{
    // The form's pixel sizes hold a small font only: the field and the
    // buttons grow with the font (and a longer translation), the dialog
    // with them.
    const int edit = std::max(20, ui.lineEdit->sizeHint().height());
    // Centred on y 26 but never above 10: a 30-pixel field sits at 11, a 40-pixel one at 10.
    ui.lineEdit->setGeometry(50, std::max(10, 26 - edit / 2), 271, edit);
    // With the 30-pixel field its bottom is 40, so the line stays at 50; a 40-pixel field pushes
    // it to 57.
    const int lineY = std::max(50, ui.lineEdit->geometry().bottom() + 8);
    ui.line->setGeometry(2, lineY, 318, 3);
    QSize button(75, 23);
    for (const QPushButton *b : {ui.pushButton, ui.pushButton_2})
        button = button.expandedTo(b->sizeHint());
    const int buttonY = lineY + 5;
    ui.pushButton_2->setGeometry(322 - button.width(), buttonY, button.width(), button.height());
    ui.pushButton->setGeometry(ui.pushButton_2->x() - 4 - button.width(), buttonY, button.width(),
                               button.height());
    // With the line at 50 and 23-pixel buttons the height is 55 + 23 + 4 = 82, the floor.
    setFixedSize(323, std::max(82, buttonY + button.height() + 4));
}

qint64 make_newFolder::scopeId() const
{
    // Create checks the target's own children and rename checks the siblings; a top-level item
    // checks scope 0.
    if (mode == Create)
        return targetItem->text(ColumnId).toLongLong();
    QTreeWidgetItem *parent = targetItem->parent();
    return parent ? parent->text(ColumnId).toLongLong() : 0;
}

void make_newFolder::on_lineEdit_textChanged(const QString &text)
{
    ui.pushButton->setEnabled(!text.isEmpty());
}

void make_newFolder::on_pushButton_clicked()
{
    const QString name = ui.lineEdit->text();
    if (!findEntry(name, -1, scopeId(), false).found()) {
        accept();
        return;
    }
    // .arg(name, verb) fills %1 with the name and %2 with the verb in one pass, so a name
    // containing "%2" is not substituted again.
    const QString verb = mode == Create ? tr("create") : tr("rename");
    MessageBox::critical(this, tr("Error"),
                         tr("Cannot %2 %1:\nA item with the name you specified already exists.\n"
                            "Specify a different name.")
                             .arg(name, verb));
}

void make_newFolder::on_pushButton_2_clicked()
{
    reject();
}
