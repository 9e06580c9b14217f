#include "platform/PowerOff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QProcessEnvironment>

namespace platform {

ShutdownPlan shutdownPlan(bool winPE, const QString &overrideCommand)
{
    ShutdownPlan plan;
    if (!overrideCommand.isEmpty()) {
        plan.route = ShutdownPlan::Route::Command;
        plan.program = QStringLiteral("/bin/sh");
        const QString route = winPE ? QStringLiteral("wpeutil") : QStringLiteral("logind");
        plan.arguments = {QStringLiteral("-c"),
                          QStringLiteral("PELLANDRA_SHUTDOWN_ROUTE=%1; export PELLANDRA_SHUTDOWN_ROUTE; %2")
                              .arg(route, overrideCommand)};
        return plan;
    }
    if (winPE) {
        plan.route = ShutdownPlan::Route::Command;
        plan.program = QStringLiteral("wpeutil.exe");
        plan.arguments = {QStringLiteral("Shutdown")};
    }
    return plan;
}

void shutDown(bool winPE)
{
    const ShutdownPlan plan =
        shutdownPlan(winPE, qEnvironmentVariable("PELLANDRA_SHUTDOWN_COMMAND"));
    if (plan.route == ShutdownPlan::Route::Command) {
        // The override is waited for so that a test sees its effect before
        // the process ends; the real tool is left to run on its own.
        if (plan.program == QLatin1String("/bin/sh"))
            QProcess::execute(plan.program, plan.arguments);
        else
            QProcess::startDetached(plan.program, plan.arguments);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false; // not interactive: no polkit prompt in an unattended run
    QDBusConnection::systemBus().call(call, QDBus::Block, 5000);
}

} // namespace platform
