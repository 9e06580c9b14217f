/*
 * Parses the program's command-line switches into requests. Each argument after the program name
 * is matched case-insensitively against a table of spellings, then recorded in a
 * ParsedCommandLine. Adding items sets addingMark and /FILE sets collectionMark. Unknown arguments
 * are kept under their upper-cased key. commandLineKeys reports the same table's keys.
 */
#include "app/CommandLine.h"

namespace {

// Removes every double quote, not only the outer ones, so "a"b" becomes ab.
QString withoutQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}

enum class Switch {
    None, Add, AddFolder, FileSystem, Recorder, Burn, Quit, Shutdown, ExitIfOk, Erase, Eject,
    Verify, File, Title, Report, Checksums
};

struct SwitchSpelling {
    Switch which;
    const char *key;  // upper case, without "="
    bool takesValue;
};

// A match needs both the key and the presence of "=" to agree with takesValue, so "/BURN=1" and a
// bare "/ADD" both end up unknown.
constexpr SwitchSpelling kSwitches[] = {
    {Switch::Add, "/ADD", true},         {Switch::AddFolder, "/ADDFOLDER", true},
    {Switch::FileSystem, "/FS", true},   {Switch::Recorder, "/VADIDU", true},
    {Switch::Burn, "/BURN", false},      {Switch::Quit, "/QUIT", false},
    {Switch::Shutdown, "/SHUTDOWN", false}, {Switch::ExitIfOk, "/EXIT-IF-OK", false},
    {Switch::Erase, "/ERASE", false},    {Switch::Eject, "/EJECT", false},
    {Switch::Verify, "/VERIFY", false},  {Switch::File, "/FILE", true},
    {Switch::Title, "/TITLE", true},     {Switch::Report, "/REPORT", true},
    {Switch::Checksums, "/CHECKSUMS", false},
};

// Which switch an argument is, and its value; `key` is the upper-cased
// argument cut before its first "=" (how an unknown argument is reported).
// Only the argument's start counts: every Linux path holds "/", so a value
// such as "/home/anna/Erasers" must never be read as a further switch.
Switch switchOf(const QString &argument, QString &key, QString &value)
{
    // Example: "/add=Docs" upper-cases to "/ADD=DOCS", equals is 4 and key is "/ADD", while the
    // value is cut from the original argument and keeps its case as "Docs".
    const QString upper = argument.toUpper();
    const qsizetype equals = upper.indexOf(QLatin1Char('='));
    key = equals < 0 ? upper : upper.left(equals);
    for (const SwitchSpelling &spelling : kSwitches) {
        if (key != QLatin1String(spelling.key) || spelling.takesValue != (equals >= 0))
            continue;
        if (spelling.takesValue)
            value = argument.mid(equals + 1);
        return spelling.which;
    }
    return Switch::None;
}

// Any /VADIDU value is kept as given. A non-number, or one below 1, falls back to recorder 1 with
// recorderNumberValid false. " 3 " is trimmed and read as 3.
void readRecorderNumber(const QString &value, CommandLineRequests &requests)
{
    requests.recorderGiven = true;
    requests.recorderArgument = value;
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    requests.recorderNumberValid = ok && number >= 1;
    requests.recorderNumber = requests.recorderNumberValid ? number : 1;
}

void parseArgument(const QString &argument, ParsedCommandLine &parsed)
{
    CommandLineRequests &requests = parsed.requests;
    QString key, value;
    switch (switchOf(argument, key, value)) {
    case Switch::None:
        requests.unknownArguments.append(key);
        break;
    case Switch::Add:
        requests.addItems.append(withoutQuotes(value));
        parsed.addingMark = true;
        break;
    case Switch::AddFolder:
        // The trailing '*' is what tells a folder request apart from a plain /ADD in addItems.
        requests.addItems.append(withoutQuotes(value) + QLatin1Char('*'));
        parsed.addingMark = true;
        break;
    case Switch::FileSystem: {
        // A value that is not a number leaves the stored file system alone,
        // like any other value but 0 and 1.
        bool ok = false;
        const int number = value.toInt(&ok);
        requests.fileSystemOverride = ok ? number : -1;
        break;
    }
    case Switch::Recorder:
        readRecorderNumber(value, requests);
        break;
    case Switch::Burn: requests.burnRequested = true; break;
    case Switch::Quit: requests.quitRequested = true; break;
    case Switch::Shutdown: parsed.shutdownRequested = true; break;
    case Switch::ExitIfOk: requests.exitIfOkRequested = true; break;
    // Actions keep the order they were given in and are stored in one canonical upper-case
    // spelling, however they were typed.
    case Switch::Erase: requests.actions.append(QStringLiteral("/ERASE")); break;
    case Switch::Eject: requests.actions.append(QStringLiteral("/EJECT")); break;
    case Switch::Verify: requests.actions.append(QStringLiteral("/VERIFY")); break;
    case Switch::File:
        requests.actions.append(QLatin1String("/FILE=") + withoutQuotes(value));
        parsed.collectionMark = true;
        break;
    case Switch::Title:
        requests.actions.append(QLatin1String("/TITLE=") + withoutQuotes(value));
        break;
    case Switch::Report: requests.reportPath = withoutQuotes(value); break;
    case Switch::Checksums: requests.actions.append(QStringLiteral("/CHECKSUMS")); break;
    }
}

} // namespace

const QStringList &commandLineKeys()
{
    // Built on the first call only, in table order.
    static const QStringList keys = [] {
        QStringList list;
        for (const SwitchSpelling &spelling : kSwitches)
            list.append(QLatin1String(spelling.key));
        return list;
    }();
    return keys;
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    // Index 0 is skipped as the program name. A repeated /FS, /VADIDU or /REPORT overwrites the
    // earlier value, while adds, actions and unknown keys accumulate.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        parseArgument(arguments.at(i), parsed);
    return parsed;
}
