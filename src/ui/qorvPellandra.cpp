#include "ui/qorvPellandra.h"

qorvPellandra::qorvPellandra(QWidget *parent, Qt::WindowFlags flags) : QMainWindow(parent, flags) {}

void qorvPellandra::writeIntoLogView(int level, QString text)
{
    m_logLines.append(QStringLiteral("%1: %2").arg(level).arg(text));
}

void qorvPellandra::setProgressBarProc_waitForm(int)
{
    // The wait form that shows progress is not built yet.
}
