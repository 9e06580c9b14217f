/*
 * Handles the disc engine's events. Progress events carry a pair of counts, which become a percent
 * sent to the notify system. A name event rewrites the name inside the engine's record in place,
 * then stores a reply after it. An 8-bit name gets a number from a shared counter inserted before
 * its extension. A UTF-16 name gets a local timestamp inserted before its extension. Both forms
 * find the extension with the same split-point search.
 */
#include "burn/EngineCallback.h"

#include "burn/mynotifysystem.h"
#include "engine/DiscEngine.h"

#include <QLocale>
#include <atomic>
#include <cstring>

namespace enginecallback {
namespace {

// Where the name's extension (and any ";1" version) starts, searching the
// last five characters for a dot; the whole length when there is none.
template<typename Text>
qsizetype splitPoint(const Text &name)
{
    qsizetype end = name.size();
    // A trailing two-character version such as ";1" is set aside first, so "PHOTO.JPG;1" searches
    // from 9 and returns 5.
    if (end >= 2 && name.at(end - 2) == ';')
        end -= 2;
    // Positions end down to end-4 are checked; position end itself is the ';' or lies past the
    // name.
    for (qsizetype i = 0; i <= 4 && end - i >= 0; ++i) {
        if (end - i < name.size() && name.at(end - i) == '.')
            return end - i;
    }
    return end;
}

} // namespace

// Takes total first, while percent32 takes done first; the callback passes special1 first to both,
// so special1 is the total for 64-bit events and the done count for 32-bit ones. percent32(3, 4)
// gives 75.
int percent64(qint64 total, qint64 done)
{
    return total == 0 ? 0 : int(done * 100 / total);
}

int percent32(qint32 done, qint32 total)
{
    return total == 0 ? 0 : int(done * 100 / total);
}

QByteArray renamed8Bit(QByteArray name, int counter)
{
    while (name.size() < 2)
        name.append('0');
    const qsizetype split = splitPoint(name);
    const QByteArray tail = name.mid(split);
    // The base is cut to seven characters only when the dot lies past position 8:
    // "LONGFILENAME.TXT" with counter 3 becomes "LONGFIL3.TXT", and "PHOTO.JPG" becomes
    // "PHOTO3.JPG".
    const QByteArray base = name.left(split > 8 ? 7 : split);
    return base + QByteArray::number(counter) + tail;
}

QString renamed16Bit(QString name, const QDateTime &localTime)
{
    while (name.size() < 2)
        name.append(QLatin1Char('0'));
    const qsizetype split = splitPoint(name);
    const QString tail = name.mid(split);
    // The C library's ctime form, line feed included: "Mon Dec 14 15:33:51 2026\n".
    const QLocale c = QLocale::c();
    // The day is padded to two places with a space, so a single-digit day gives "Dec  4".
    const QString stamp = c.toString(localTime, QStringLiteral("ddd MMM ")) + QStringLiteral("%1 ")
                              .arg(localTime.date().day(), 2)
        + c.toString(localTime, QStringLiteral("HH:mm:ss yyyy")) + QLatin1Char('\n');
    QString renamed = name.left(split) + QLatin1Char('_') + stamp + tail;
    // With no extension, this drops the stamp's trailing line feed; otherwise the loop below turns
    // it into '_'.
    while (!renamed.isEmpty() && renamed.back().unicode() <= 32)
        renamed.chop(1);
    // Spaces, control characters and colons after the inserted '_' become '_', so "a.txt" turns
    // into "a_ddd_MMM_dd_HH_mm_ss_yyyy_.txt", with two underscores before a single-digit day.
    for (qsizetype i = split + 1; i < renamed.size(); ++i) {
        if (renamed.at(i).unicode() <= 32 || renamed.at(i) == QLatin1Char(':'))
            renamed[i] = QLatin1Char('_');
    }
    return renamed;
}

} // namespace enginecallback

namespace {
// Shared by every 8-bit rename; the atomic post-increment gives each call its own number, starting
// at 1.
std::atomic<int> renameCounter{1};
constexpr int kNameOffset = 1;
constexpr int kNameBytes = 536;
// The reply sits just past the name area: 1 + 536.
constexpr int kReplyOffset = 537;
} // namespace

void engineCallback(int reason, void *, void *special1, void *special2)
{
    using namespace enginecallback;
    switch (reason) {
    case DISCENGINE_EVENT_PROGRESS64:
        // Progress is dropped when the notify system or either value is missing.
        if (notifySystem && special1 && special2)
            notifySystem->sendProgress(percent64(*static_cast<qint64 *>(special1),
                                                 *static_cast<qint64 *>(special2)));
        break;
    case DISCENGINE_EVENT_PROGRESS32:
        if (notifySystem && special1 && special2)
            notifySystem->sendProgress(percent32(*static_cast<qint32 *>(special1),
                                                 *static_cast<qint32 *>(special2)));
        break;
    case DISCENGINE_EVENT_NAME: {
        auto *record = static_cast<unsigned char *>(special1);
        // A null record gets no rename and no reply.
        if (!record)
            break;
        char *text = reinterpret_cast<char *>(record + kNameOffset);
        // Byte 0 of the record selects the form: zero for 8-bit names, otherwise UTF-16 code
        // units.
        if (record[0] == 0) {
            const QByteArray name = renamed8Bit(QByteArray(text, qstrnlen(text, kNameBytes)),
                                                renameCounter++);
            // qstrncpy copies at most 535 bytes and terminates, so the name stays inside its area.
            qstrncpy(text, name.constData(), kNameBytes);
        } else {
            const auto *units = reinterpret_cast<const char16_t *>(text);
            qsizetype length = 0;
            // At most 267 units are read, leaving room for a terminator.
            while (length < kNameBytes / 2 - 1 && units[length])
                ++length;
            const QString name = renamed16Bit(QString::fromUtf16(units, length),
                                              QDateTime::currentDateTime());
            const qsizetype fit = qMin<qsizetype>(name.size(), kNameBytes / 2 - 1);
            // The rewritten name is cut to 267 units and followed by a two-byte zero, at most 536
            // bytes together.
            std::memcpy(text, name.utf16(), size_t(fit) * 2);
            std::memset(text + fit * 2, 0, 2);
        }
        // Written for every non-null record, whichever form it held.
        const qint32 reply = 2;
        std::memcpy(record + kReplyOffset, &reply, sizeof reply);
        break;
    }
    default:
        break;
    }
}
