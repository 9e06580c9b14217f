/*
 * Holds the command line's documentation as four tables of term and description and renders them
 * three ways: plain text for --help, roff for the man page, and a bash completion script built
 * from the switch names. Each table is built once, on its first call, and returned by reference,
 * so every renderer reads the same entries in the same order.
 */
#include "app/HelpText.h"

namespace help {

const std::vector<Entry> &switches()
{
    // A function-local static, built once on first use; its order is the order in which --help,
    // the man page and the completion list show the switches.
    static const std::vector<Entry> list = {
        {"/ADD=path", "Add a file or folder to the compilation. A relative path is taken from the "
                      "current folder; symbolic links are followed."},
        {"/ADDFOLDER=path", "Add the contents of a folder, without the folder itself."},
        {"/FILE=path", "Load a collection file (*.cdb). Cannot be combined with /ADD or /ADDFOLDER."},
        {"/FS=n", "File system: 0 for ISO9660 + Joliet, 1 for UDF. Other values leave the stored "
                  "choice."},
        {"/TITLE=text", "The disc label."},
        {"/VADIDU=n", "Use recorder number n (1-based). With /BURN, a number that names no recorder "
                      "refuses the burn."},
        {"/ERASE", "Erase a rewritable disc before writing."},
        {"/VERIFY", "Compare the written disc with the sources; every file that differs or cannot "
                    "be read back is named."},
        {"/CHECKSUMS", "Put a SHA256SUMS file at the disc's root (check it later with "
                       "sha256sum -c SHA256SUMS); ISO9660 discs also get MD5 records for "
                       "xorriso -check_md5_r. Stored like the other options."},
        {"/EJECT", "Eject the disc when done."},
        {"/BURN", "Burn once the compilation is ready."},
        {"/QUIT", "Close when done, whatever the result; problems are logged instead of asked."},
        {"/EXIT-IF-OK", "Close after a successful burn."},
        {"/SHUTDOWN", "Power the computer off after a successful burn."},
        {"/REPORT=path", "Write a JSON report of the run to path when it ends, whatever the outcome "
                         "(see the README for its fields). A report that cannot be written makes "
                         "a successful run end with 1."},
        {"--help, -h", "Print this help and exit."},
        {"--version", "Print the version and exit."},
    };
    return list;
}

const std::vector<Entry> &exitStatuses()
{
    // The terms are the numbers of exitstatus::Code written as text, one entry per code.
    static const std::vector<Entry> list = {
        {"0", "An interactive run, or a /BURN run whose burn succeeded."},
        {"1", "A requested burn was refused, failed, was cancelled or did not happen, a burn "
              "was stopped by SIGINT, SIGTERM or SIGHUP, or the /REPORT= file could not be "
              "written."},
        {"2", "/ADD or /ADDFOLDER was combined with /FILE."},
        {"3", "A /BURN run wrote the disc, but sources it was asked for were left out; the log "
              "names each one."},
    };
    return list;
}

const std::vector<Entry> &environment()
{
    static const std::vector<Entry> list = {
        {"PELLANDRA_VIRTUAL_DRIVES", "A JSON file describing virtual recorders that write image "
                                     "files."},
        {"PELLANDRA_AUTO_ANSWER", "yes or no: answer every message box at once and write it to "
                                  "standard error instead."},
        {"PELLANDRA_SHUTDOWN_COMMAND", "A shell command run instead of powering the computer off."},
        {"QT_QPA_PLATFORM", "offscreen runs without a display."},
    };
    return list;
}

const std::vector<Entry> &examples()
{
    // Here the term is a whole command and the description says what it does; manPage prints them
    // in the opposite order to the other tables.
    static const std::vector<Entry> list = {
        {"pellandra /ADDFOLDER=/srv/photos /TITLE=Photos /VERIFY /BURN /QUIT",
         "Burn the contents of /srv/photos, verify the disc and close; the exit status tells a "
         "script how it went."},
        {"pellandra /FILE=backup.cdb /FS=1 /ERASE /BURN /EXIT-IF-OK",
         "Erase the disc and burn a saved collection as UDF; close only if it worked."},
    };
    return list;
}

QString versionText()
{
    // PELLANDRA_VERSION must expand to a string literal, since QStringLiteral accepts nothing
    // else.
    return QStringLiteral("pellandra %1").arg(QStringLiteral(PELLANDRA_VERSION));
}

namespace {

QString block(const char *heading, const std::vector<Entry> &entries)
{
    QString text = QString::fromLatin1(heading) + QStringLiteral(":\n");
    // Each entry becomes two lines, the term indented two spaces and the description six, e.g. "
    // /EJECT\n      Eject the disc when done.\n". Terms and descriptions are read as Latin-1.
    for (const Entry &entry : entries)
        text += QStringLiteral("  %1\n      %2\n").arg(QLatin1String(entry.term),
                                                    QLatin1String(entry.description));
    return text;
}

// Roff needs its own escapes for a backslash, a leading dot and hyphens.
QString roff(const char *text)
{
    QString escaped = QString::fromLatin1(text);
    // Backslashes are escaped first; if this ran after the hyphen step, the "\-" it inserts would
    // become "\e-".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    // "--help" becomes "\-\-help", so roff prints minus signs rather than hyphens it may break a
    // line at.
    escaped.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A line starting with "." or "'" would be read as a roff request; a leading "\&" makes it
    // plain text. Only the start of the string is checked.
    if (escaped.startsWith(QLatin1Char('.')) || escaped.startsWith(QLatin1Char('\'')))
        escaped.prepend(QLatin1String("\\&"));
    return escaped;
}

QString roffList(const char *heading, const std::vector<Entry> &entries)
{
    QString text = QStringLiteral(".SH %1\n").arg(QLatin1String(heading));
    // Each entry becomes a tagged paragraph: .TP, then the term in bold, then the description as
    // its indented body.
    for (const Entry &entry : entries)
        text += QStringLiteral(".TP\n.B %1\n%2\n").arg(roff(entry.term), roff(entry.description));
    return text;
}

} // namespace

QString usageText()
{
    // Each block already ends in a newline, so the added newline leaves one blank line between
    // blocks.
    return QStringLiteral("Usage: pellandra [/SWITCH[=value]]...\n"
                          "Writes files and folders to CD, DVD and Blu-ray discs, or to image "
                          "files.\nSwitches are matched without regard to case, from the "
                          "argument's first character.\n\n")
        + block("Switches", switches()) + QLatin1Char('\n') + block("Exit status", exitStatuses())
        + QLatin1Char('\n') + block("Environment", environment()) + QLatin1Char('\n')
        + block("Examples", examples());
}

QString manPage(const QString &date)
{
    // The date comes from the caller rather than from the clock, so the same date gives the same
    // page.
    QString page = QStringLiteral(".TH PELLANDRA 1 \"%1\" \"Pellandra %2\" \"User Commands\"\n")
                       .arg(date, QStringLiteral(PELLANDRA_VERSION));
    // This fixed text is already written in roff, with its hyphens escaped by hand, so it does not
    // pass through roff().
    page += QStringLiteral(".SH NAME\npellandra \\- write data discs (CD, DVD, Blu\\-ray) and "
                           "disc images\n.SH SYNOPSIS\n.B pellandra\n[\\fI/SWITCH\\fR[=\\fIvalue"
                           "\\fR]]...\n.SH DESCRIPTION\nPellandra gathers files and folders into "
                           "a compilation and burns it as ISO9660 + Joliet or UDF, with erase, "
                           "test mode, verify and eject, from its window or unattended from the "
                           "command line. Switches are matched without regard to case, from the "
                           "argument's first character; a value is never read as another "
                           "switch.\n");
    page += roffList("OPTIONS", switches());
    page += roffList("EXIT STATUS", exitStatuses());
    page += roffList("ENVIRONMENT", environment());
    page += QStringLiteral(".SH EXAMPLES\n");
    // The description becomes a paragraph, and the command is indented (.RS) and unfilled (.nf),
    // so roff keeps it on one line exactly as typed.
    for (const Entry &entry : examples())
        page += QStringLiteral(".PP\n%1\n.PP\n.RS\n.nf\n%2\n.fi\n.RE\n")
                    .arg(roff(entry.description), roff(entry.term));
    page += QStringLiteral(".SH FILES\n.TP\n.I ~/.config/Vornel Technologies Inc/Ostrel.conf\n"
                           "Settings.\n.TP\n.I ~/.local/share/pellandra/pellandra.log\n"
                           "The event log of the last run.\n");
    return page;
}

QStringList switchWords()
{
    QStringList words;
    for (const Entry &entry : switches()) {
        QString term = QString::fromLatin1(entry.term);
        // Terms starting with "-" ("--help, -h" and "--version") are skipped, and the two long
        // options are appended at the end, so neither "-h" nor the comma becomes a completion
        // word.
        if (term.startsWith(QLatin1Char('-')))
            continue;
        const qsizetype equals = term.indexOf(QLatin1Char('='));
        // A switch that takes a value is cut just after "=", e.g. "/ADD=path" gives "/ADD=";
        // "/BURN" is kept whole.
        words << (equals < 0 ? term : term.left(equals + 1));
    }
    return words << QStringLiteral("--help") << QStringLiteral("--version");
}

QString bashCompletion()
{
    // A word beginning with "/" and holding "=" completes its part after "=" as a file name, with
    // the switch put back in front. QString::arg replaces only %1 here, so bash receives
    // ${current%%=*}, which keeps the text before the first "=". Any other word completes from the
    // switch list, and a single match ending in "=" gets no trailing space, so the value can
    // follow at once.
    return QStringLiteral(
               "# bash completion for pellandra; made from the program's own --help entries.\n"
               "_pellandra()\n{\n    local current=\"${COMP_WORDS[COMP_CWORD]}\"\n"
               "    local words=\"%1\"\n"
               "    case \"$current\" in\n"
               "        /*=*) compopt -o filenames 2>/dev/null\n"
               "              local prefix=\"${current%%=*}=\"\n"
               "              COMPREPLY=( $(compgen -f -P \"$prefix\" -- \"${current#*=}\") ) ;;\n"
               "        *) COMPREPLY=( $(compgen -W \"$words\" -- \"$current\") )\n"
               "           [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace ;;\n"
               "    esac\n}\ncomplete -F _pellandra pellandra\n")
        .arg(switchWords().join(QLatin1Char(' ')));
}

bool asksForHelpOrVersion(const QStringList &arguments, char *which)
{
    // Starts at 1 to skip the program name, and the first match decides, so "--version --help"
    // gives 'v'. Matching is exact and case-sensitive, unlike the switches.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            *which = 'h';
            return true;
        }
        if (argument == QLatin1String("--version")) {
            *which = 'v';
            return true;
        }
    }
    // *which is left untouched when nothing matches.
    return false;
}

} // namespace help
