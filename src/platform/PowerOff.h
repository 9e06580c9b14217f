#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// How the computer is switched off after the event loop.
struct ShutdownPlan {
    enum class Route {
        Command,       // run `program` with `arguments`, result ignored
        LogindPowerOff // ask systemd-logind over the system bus
    };
    Route route = Route::LogindPowerOff;
    QString program;
    QStringList arguments;
};

// Decides the route. PELLANDRA_SHUTDOWN_COMMAND, when set, replaces either
// route (tests use it); it is run through /bin/sh with PELLANDRA_SHUTDOWN_ROUTE
// set to "wpeutil" or "logind" so a test can see which route was chosen. A
// preinstallation environment uses its own tool "wpeutil.exe Shutdown".
ShutdownPlan shutdownPlan(bool winPE, const QString &overrideCommand);

// Carries the plan out. Failures are ignored, as a shutdown that does not
// happen leaves nothing to report to.
void shutDown(bool winPE);

} // namespace platform
