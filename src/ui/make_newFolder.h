#pragma once

#include "ui_make_newFolder.h"

#include <QDialog>

class QTreeWidgetItem;

// Asks for the name of a folder to create in the compilation, or the new
// name of a folder, and refuses a name that clashes with a sibling.
class make_newFolder : public QDialog {
    Q_OBJECT
public:
    enum Mode { Create = 1, Rename = 2 };

    make_newFolder(QWidget *parent, Mode mode, QTreeWidgetItem *target);

    QString typedName() const { return ui.lineEdit->text(); }
    QLineEdit *nameEdit() const { return ui.lineEdit; }
    QPushButton *okButton() const { return ui.pushButton; }

    // The identifier among whose children the name must be free.
    qint64 scopeId() const;

public slots:
    void on_lineEdit_textChanged(const QString &text);
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    void fitToFont();

    Ui::make_newFolderClass ui;
    QTreeWidgetItem *targetItem;
    Mode mode;
};
