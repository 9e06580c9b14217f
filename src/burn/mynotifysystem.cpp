#include "burn/mynotifysystem.h"

mynotifysystem *notifySystem = nullptr;

mynotifysystem::mynotifysystem(QObject *parent) : QObject(parent) {}

void mynotifysystem::sendProgress(int percent)
{
    emit setProgress(percent);
}

void mynotifysystem::sendLog(int level, const QString &text)
{
    emit writeIntoLogView(level, text);
}
