#pragma once

#include <QString>

class QCoreApplication;
class QLocale;

// The process from entry to exit: environment facts, the command line, the
// engine start, the main window and the event loop, then the optional
// shutdown. Returns the exit status (see ExitStatus.h).
int runApplication(int &argc, char **argv);

class qorvPellandra;

// Creates the process-wide notifier as a child of the window and connects it,
// so that the workers' log lines and progress reach the window.
void connectNotifier(qorvPellandra *window);

// Loads the program's translation for `locale` (and Qt's own, where the
// system has it); false when the program has none for that language. The
// event view's lines are never translated: people and scripts match them.
bool installTranslations(QCoreApplication &application, const QLocale &locale);

// The title of the main window and of the start-up refusal box.
QString applicationTitle();
