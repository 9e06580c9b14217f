/*
 * Empties libburn's message queue and turns what it held into a reason a person can act on.
 * takeLibraryMessages collects each queued line and remembers the most severe one. driveReason
 * scans lines in order for a busy drive or a bracketed SCSI sense triple, maps the key and ASC to
 * advice through plainWords, and appends the raw line. failureReason prefers that advice, then the
 * worst message, then the caller's fallback. Messages read by takeLibraryMessages are gone from
 * libburn's queue, so a second call sees only newer ones.
 */
#include "engine/DriveErrors.h"

#include <libburn/libburn.h>

#include <QCoreApplication>
#include <QRegularExpression>

namespace engine {
namespace {

// Free functions have no QObject::tr, so this helper translates under the fixed "DiscEngine"
// context.
QString tr(const char *text)
{
    return QCoreApplication::translate("DiscEngine", text);
}

// The plain words for a sense key and additional sense code; `sector` is the
// first sector of the command that failed, or -1.
QString plainWords(int key, int asc, qint64 sector)
{
    // Fills the %1 of the read and write texts, giving " at sector 1234" or nothing when no sector
    // is known.
    const QString where = sector >= 0 ? tr(" at sector %1").arg(sector) : QString();
    if (asc == 0x3A)
        return tr("There is no disc in the recorder (it may have been taken out): insert the "
                  "disc and try again");
    // Example: the line "write(1234, 16) [3 0C 00]" gives key 3, ASC 0x0C and sector 1234, so the
    // result is "Write error at sector 1234: ...".
    if (key == 3 && asc == 0x0C)
        return tr("Write error%1: the disc may be damaged or of poor quality. Try another disc "
                  "or a lower speed")
            .arg(where);
    if (asc == 0x73)
        return tr("Power calibration failed: try a lower speed or discs of another brand");
    if (key == 3 && (asc == 0x11 || asc == 0x15 || asc == 0x02))
        return tr("Read error%1: the disc may be damaged or dirty").arg(where);
    if (asc == 0x30)
        return tr("The recorder cannot use this disc (wrong disc type for this recorder): "
                  "insert a disc it supports");
    if ((key == 5 && (asc == 0x21 || asc == 0x27 || asc == 0x72)))
        return tr("The disc cannot be written here: it is not writable or already closed. "
                  "Insert a blank or appendable disc");
    if (key == 2 && asc == 0x04)
        return tr("The recorder did not become ready: wait a moment and try again");
    // Empty when no rule matches; driveReason then substitutes its generic text.
    return {};
}

} // namespace

LibraryMessages takeLibraryMessages()
{
    LibraryMessages messages;
    // Starting below any rank lets the first message become the worst. The strict > below keeps
    // the earlier message on ties.
    int worstSeverity = -1;
    char text[BURN_MSGS_MESSAGE_LEN] = {};
    char severity[80] = {};
    int code = 0, os = 0;
    // "ALL" as the minimum severity lets every message through. The cast is needed because the
    // call takes a non-const char*. The loop ends once the call stops returning a positive value.
    while (burn::burn_msgs_obtain(const_cast<char *>("ALL"), &code, text, &os, severity) > 0) {
        int rank = 0;
        burn::burn_text_to_sev(severity, &rank, 0);
        const QString line = QString::fromUtf8(text);
        messages.all.append(line);
        if (rank > worstSeverity) {
            worstSeverity = rank;
            messages.worst = line;
        }
    }
    return messages;
}

QString driveReason(const QStringList &messages)
{
    // Matches a one-digit key, then a two-digit ASC and ASCQ in brackets. For example, "[3 0C 00]"
    // yields key 3 and ASC 0x0C.
    static const QRegularExpression sense(QStringLiteral("\\[([0-9A-Fa-f]) ([0-9A-Fa-f]{2}) ([0-9A-Fa-f]{2})\\]"));
    // Matches a command written as name(first, count) and takes its first number, which may be
    // negative, as the failing sector.
    static const QRegularExpression command(QStringLiteral("\\w+\\((-?\\d+),\\s*\\d+\\)"));
    for (const QString &line : messages) {
        // A line is checked for a busy drive before sense codes. The first line carrying either
        // one decides the result, and later lines are ignored.
        if (line.contains(QLatin1String("busy device")) || line.contains(QLatin1String("Device or resource busy")))
            return tr("The recorder is busy: another program is using it. Close that program and "
                      "try again") + QStringLiteral(" (") + line + QLatin1Char(')');
        const QRegularExpressionMatch m = sense.match(line);
        if (!m.hasMatch())
            continue;
        const QRegularExpressionMatch at = command.match(line);
        const QString words = plainWords(m.captured(1).toInt(nullptr, 16), m.captured(2).toInt(nullptr, 16),
                                         at.hasMatch() ? at.captured(1).toLongLong() : -1);
        // A sense code with no plain words still produces a reason: the generic text followed by
        // the raw line.
        return (words.isEmpty() ? tr("The recorder reported an error") : words) +
               QStringLiteral(" (") + line + QLatin1Char(')');
    }
    return {};
}

QString failureReason(const LibraryMessages &messages, const QString &fallback)
{
    const QString reason = driveReason(messages.all);
    if (!reason.isEmpty())
        return reason;
    // Gives the fallback only when libburn queued nothing at all, since any queued message becomes
    // worst.
    return messages.worst.isEmpty() ? fallback : messages.worst;
}

} // namespace engine
