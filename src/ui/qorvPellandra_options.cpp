// The main window's option controls: each keeps its setting up to date.

#include "ui/qorvPellandra.h"

#include "app/Settings.h"
#include "compilation/Compilation.h"
#include "compilation/ItemColumns.h"

void qorvPellandra::on_comboBox_5_currentIndexChanged(int index)
{
    settings.filesystem = index;
    updateDiscMeter();
    refreshNameMarks();
}

void qorvPellandra::on_comboBox_4_currentIndexChanged(int index)
{
    settings.transport = index;
}

void qorvPellandra::on_comboBox_2_currentIndexChanged(int index)
{
    settings.speed = index;
}

void qorvPellandra::on_checkBox_stateChanged(int state)
{
    settings.erase = state;
}

void qorvPellandra::on_checkBox_6_stateChanged(int state)
{
    settings.finalize = state;
}

void qorvPellandra::on_checkBox_2_stateChanged(int state)
{
    // A test write puts nothing on the disc, so there is nothing to verify.
    ui.checkBox_4->setEnabled(state == 0);
    settings.burnTest = state;
}

void qorvPellandra::on_checkBox_4_stateChanged(int state)
{
    settings.verify = state;
}

void qorvPellandra::on_checkBoxChecksums_stateChanged(int state)
{
    settings.checksums = state;
}

void qorvPellandra::on_checkBox_5_stateChanged(int state)
{
    settings.eject = state;
}

void qorvPellandra::on_lineEdit_textChanged(const QString &text)
{
    if (fileTreeRoot)
        fileTreeRoot->setText(ColumnName, rootItemText(text));
    settings.label = text;
}
