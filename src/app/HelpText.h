#pragma once

// The command line's own documentation, written once: `pellandra --help`
// prints it, and the build turns the same entries into the man page and the
// bash completion, so the three cannot drift apart.

#include <QString>
#include <QStringList>

#include <vector>

namespace help {

struct Entry {
    const char *term;        // "/ADD=path", "0", "PELLANDRA_VIRTUAL_DRIVES"
    const char *description; // one paragraph
};

const std::vector<Entry> &switches();
const std::vector<Entry> &exitStatuses();
const std::vector<Entry> &environment();
const std::vector<Entry> &examples(); // term: the command; description: what it does

// What --help prints.
QString usageText();
// What --version prints: "pellandra 5.7.0".
QString versionText();
// The man page (section 1) in roff, dated `date` ("2026-12-12").
QString manPage(const QString &date);
// A bash completion script for the switches.
QString bashCompletion();

// The switch names a completion offers ("/ADD=", "/BURN", ...).
QStringList switchWords();

// True when the arguments ask for --help / -h (*which = 'h') or --version
// (*which = 'v'), the only arguments not in the switch form.
bool asksForHelpOrVersion(const QStringList &arguments, char *which);

} // namespace help
