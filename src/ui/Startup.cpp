/*
 * Runs the program from process start to exit status. runApplication reads environment facts
 * before QApplication exists, installs translations, starts the engine, and parses the command
 * line, refusing a bad key mix before any window appears. It then builds the main window, hooks
 * the global notifier and a signal watcher to it, and runs the event loop. Afterwards it turns the
 * loop's result into a status, may write the run report, detaches the compilation, deletes the
 * window and may power off. The globals isWinPE, isNtPlatform, commandLineRequests, shutdownOnExit
 * and notifySystem are shared with the window.
 */
#include "ui/Startup.h"

#include "app/CommandLine.h"
#include "app/EventLog.h"
#include "app/ExitStatus.h"
#include "app/RunReport.h"
#include "app/StartupState.h"
#include "burn/mynotifysystem.h"
#include "engine/DiscEngine.h"
#include "platform/PowerOff.h"
#include "platform/SignalWatcher.h"
#include "platform/SystemInfo.h"
#include "ui/MessageBox.h"
#include "ui/qorvPellandra.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

// Translated on each call under the "main" context, so it follows whatever translators are
// installed at that moment.
QString applicationTitle()
{
    return QCoreApplication::translate("main", "Tessaro Data CD/DVD/Blu-ray Vadidu");
}

namespace {

// Runs before QApplication exists and uses only platform queries. isWinPE is reset and then set
// from the marker; isNtPlatform is only ever cleared here, so its earlier value stands on
// NT-family systems.
void detectEnvironment()
{
    isWinPE = false;
    if (!platform::isNtFamily())
        isNtPlatform = false;
    if (platform::preinstallationEnvironmentMarked())
        isWinPE = true;
}

} // namespace

void connectNotifier(qorvPellandra *window)
{
    // The notifier is owned by the window and goes with it; runApplication clears the global
    // pointer after deleting the window.
    notifySystem = new mynotifysystem(window);
    QObject::connect(notifySystem, &mynotifysystem::writeIntoLogView, window,
                     &qorvPellandra::writeIntoLogView);
    QObject::connect(notifySystem, &mynotifysystem::setProgress, window,
                     &qorvPellandra::setProgressBarProc_waitForm);
}

// Both translators are parented to the application. The return value reports only the program's
// own catalogue; a missing Qt catalogue is silent, and a missing own catalogue leaves the
// untranslated texts.
bool installTranslations(QCoreApplication &application, const QLocale &locale)
{
    // The window's texts for the user's language. Qt's own (standard
    // buttons) come from the system's Qt translations when installed.
    auto *own = new QTranslator(&application);
    const bool found = own->load(locale, QStringLiteral("pellandra"), QStringLiteral("_"),
                                 QStringLiteral(":/i18n"));
    if (found)
        QCoreApplication::installTranslator(own);
    auto *qt = new QTranslator(&application);
    if (qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    return found;
}

// Writes the run's report; a report that cannot be written is logged (the
// log is rewritten with the line) and makes a successful run end with 1.
static int writeRunReport(qorvPellandra &window, const QString &path, int status)
{
    RunReport &report = runReport();
    // The outcome is taken from the log only when nothing else set it and the log has at least one
    // line.
    if (report.outcome.isEmpty() && !window.eventLines().isEmpty()) {
        // The log's last word, without its time stamp ("12 Dec 2026 23:42:17: ").
        const QString last = window.eventLines().constLast();
        // indexOf finds the first ": ", so a line "<time>: Stopped: no disc" gives "Stopped: no
        // disc"; a line without one is kept whole.
        const qsizetype text = last.indexOf(QLatin1String(": "));
        report.outcome = text < 0 ? last : last.mid(text + 2);
    }
    QString error;
    if (report.write(path, status, error))
        return status;
    // On failure the error goes into the event view, the log file is rewritten to include it, and
    // it is printed to stderr.
    window.writeIntoLogView(eventlog::Error, error);
    window.writeLogFile();
    std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
    // A failed report turns Success into BurnNotSucceeded; any other status is returned unchanged.
    return status == exitstatus::Success ? int(exitstatus::BurnNotSucceeded) : status;
}

int runApplication(int &argc, char **argv)
{
    detectEnvironment();

    // Everything Qt-based below needs the application object; argc goes by reference as
    // QApplication requires.
    QApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellandra"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLANDRA_VERSION));
    // The result is ignored: without a catalogue the untranslated texts are shown.
    installTranslations(application, QLocale());

    runReport().started = QDateTime::currentDateTimeUtc();
    DiscEngine_UpStartEx();

    const ParsedCommandLine parsed = parseCommandLine(QCoreApplication::arguments());
    commandLineRequests = parsed.requests;
    // Only ever switched on here; closeEvent later replaces it with the window's check box
    // combined with the last burn's result.
    if (parsed.shutdownRequested)
        shutdownOnExit = true;

    // Refused before any window exists, hence the null parent; the process ends with UsageError.
    if (parsed.refusesAddWithFile()) {
        MessageBox::critical(nullptr, applicationTitle(),
                             QCoreApplication::translate("main",
                                                         "Keys /ADD and /FILE cannot be combined."));
        return exitstatus::UsageError;
    }
    // Read before the loop; forRun combines it with the loop's result to pick the status.
    const bool burnWasRequested = commandLineRequests.burnRequested;

    auto *window = new qorvPellandra(nullptr, {});
    window->setWindowTitle(applicationTitle());
    connectNotifier(window);
    window->show();
    // Closing the main window is what makes exec return.
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                     &QCoreApplication::quit);

    // Owned by the window; a termination signal reaches stopForSignal, which stops or cancels the
    // running job.
    auto *watcher = new platform::SignalWatcher(window);
    QObject::connect(watcher, &platform::SignalWatcher::terminationRequested, window,
                     &qorvPellandra::stopForSignal);

    const int loopResult = QApplication::exec();
    int status = exitstatus::forRun(burnWasRequested, loopResult);
    if (!parsed.requests.reportPath.isEmpty())
        status = writeRunReport(*window, parsed.requests.reportPath, status);

    // Settings (saved as the window goes) and the log (written when it
    // closed) are on disk before the power-off starts.
    const bool powerOff = shutdownOnExit;
    // Stops the workers and takes the tree items out of the view, so deleting the window neither
    // races a worker nor frees the items.
    window->leaveCompilationToExit();
    delete window;
    // The notifier was the window's child and was deleted with it.
    notifySystem = nullptr;
    // Power-off comes last, after the settings and the log are on disk.
    if (powerOff)
        platform::shutDown(isWinPE);
    return status;
}
