#include "burn/mynotifysystem.h"

#include "drives/cd_devices.h"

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

// The recorders' jobs report through the notifier; drives/ itself knows
// nothing of it.
void cd_devices::log(int level, const QString &text)
{
    if (notifySystem)
        notifySystem->sendLog(level, text);
}
