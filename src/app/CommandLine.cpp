#include "app/CommandLine.h"

namespace {

QString withoutQuotes(QString text)
{
    return text.remove(QLatin1Char('"'));
}

// Removes `count` characters of `text` where `marker` stands in `upper`;
// returns false when the marker is absent.
bool cutAtMarker(QString &text, const QString &upper, QLatin1String marker)
{
    const qsizetype position = upper.indexOf(marker);
    if (position < 0)
        return false;
    text.remove(position, marker.size());
    return true;
}

QStringList unknownArgumentsOf(const QStringList &arguments)
{
    QStringList unknown;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString key = arguments.at(i).toUpper();
        const qsizetype equals = key.indexOf(QLatin1Char('='));
        if (equals >= 0)
            key.truncate(equals);
        if (!commandLineKeys().contains(key))
            unknown.append(key);
    }
    return unknown;
}

void parseArgument(const QString &argument, ParsedCommandLine &parsed)
{
    CommandLineRequests &requests = parsed.requests;
    QString text = argument;
    QString upper = argument.toUpper();

    if (cutAtMarker(text, upper, QLatin1String("/ADD="))) {
        text = withoutQuotes(text);
        requests.addItems.append(text);
        parsed.addingMark = true;
    }
    if (cutAtMarker(text, upper, QLatin1String("/ADDFOLDER="))) {
        text = withoutQuotes(text);
        requests.addItems.append(text + QLatin1Char('*'));
        parsed.addingMark = true;
    }
    if (cutAtMarker(text, upper, QLatin1String("/FS="))) {
        // A value that is not a number leaves the stored file system alone,
        // like any other value but 0 and 1.
        bool ok = false;
        const int value = text.toInt(&ok);
        requests.fileSystemOverride = ok ? value : -1;
    }
    if (upper.contains(QLatin1String("/VADIDU="))) {
        // The number is read after the first eight characters, and the later
        // tests look at what remains, so "/VADIDU=2" is not also "/BURN".
        upper.remove(0, 8);
        const int number = upper.toInt();
        requests.recorderNumber = number < 1 ? 1 : number;
    }
    if (upper.contains(QLatin1String("/BURN")))
        requests.burnRequested = true;
    if (upper.contains(QLatin1String("/QUIT")))
        requests.quitRequested = true;
    if (upper.contains(QLatin1String("/SHUTDOWN")))
        parsed.shutdownRequested = true;
    if (upper.contains(QLatin1String("/EXIT-IF-OK")))
        requests.exitIfOkRequested = true;
    for (const char *option : {"/ERASE", "/EJECT", "/VERIFY"}) {
        if (upper.contains(QLatin1String(option)))
            requests.actions.append(QLatin1String(option));
    }
    if (cutAtMarker(text, upper, QLatin1String("/FILE="))) {
        requests.actions.append(QLatin1String("/FILE=") + withoutQuotes(text));
        parsed.collectionMark = true;
    }
    if (cutAtMarker(text, upper, QLatin1String("/TITLE=")))
        requests.actions.append(QLatin1String("/TITLE=") + withoutQuotes(text));
}

} // namespace

const QStringList &commandLineKeys()
{
    static const QStringList keys = {
        QStringLiteral("/ADD"),   QStringLiteral("/ADDFOLDER"), QStringLiteral("/FS"),
        QStringLiteral("/VADIDU"), QStringLiteral("/BURN"),     QStringLiteral("/QUIT"),
        QStringLiteral("/SHUTDOWN"), QStringLiteral("/EXIT-IF-OK"), QStringLiteral("/ERASE"),
        QStringLiteral("/EJECT"), QStringLiteral("/VERIFY"),    QStringLiteral("/FILE"),
        QStringLiteral("/TITLE")};
    return keys;
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine parsed;
    parsed.requests.unknownArguments = unknownArgumentsOf(arguments);
    for (qsizetype i = 1; i < arguments.size(); ++i)
        parseArgument(arguments.at(i), parsed);
    return parsed;
}

