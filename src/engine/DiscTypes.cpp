// Facts about the disc type codes, shared by the engine's recorders and the
// rest of the program.

#include "engine/DiscEngine.h"

#include <QtGlobal>

// Looks up the name by indexing the table with the code. Several names repeat, so a name alone
// does not tell codes apart. QT_TRANSLATE_NOOP only marks the strings for extraction, so the
// caller gets the untranslated text and must translate it in the "media" context.
const char *DiscEngine_DiscTypeName(int code)
{
    // Shown to users through the "media" translations.
    static const char *const names[] = {
        QT_TRANSLATE_NOOP("media", "Unknown"),    QT_TRANSLATE_NOOP("media", "CD-ROM"),
        QT_TRANSLATE_NOOP("media", "CD-R"),       QT_TRANSLATE_NOOP("media", "CD-RW"),
        QT_TRANSLATE_NOOP("media", "DVD-ROM"),    QT_TRANSLATE_NOOP("media", "DVD-R"),
        QT_TRANSLATE_NOOP("media", "DVD-RAM"),    QT_TRANSLATE_NOOP("media", "DVD-RW"),
        QT_TRANSLATE_NOOP("media", "DVD-RW"),     QT_TRANSLATE_NOOP("media", "DVD+RW"),
        QT_TRANSLATE_NOOP("media", "CD-ROM"),     QT_TRANSLATE_NOOP("media", "CD-R"),
        QT_TRANSLATE_NOOP("media", "CD-RW"),      QT_TRANSLATE_NOOP("media", "DVD+R"),
        QT_TRANSLATE_NOOP("media", "Empty"),      QT_TRANSLATE_NOOP("media", "DVD+R DL"),
        QT_TRANSLATE_NOOP("media", "DVD-R DL"),   QT_TRANSLATE_NOOP("media", "BD-ROM"),
        QT_TRANSLATE_NOOP("media", "BD-R"),       QT_TRANSLATE_NOOP("media", "BD-RE"),
        QT_TRANSLATE_NOOP("media", "HD-DVD-ROM"), QT_TRANSLATE_NOOP("media", "HD-DVD-R"),
        QT_TRANSLATE_NOOP("media", "HD-DVD-RW")};
    // Negative codes and codes past DISCENGINE_DISC_LAST get an empty string instead of an
    // out-of-bounds read. The table therefore needs an entry for every code up to
    // DISCENGINE_DISC_LAST.
    if (code < 0 || code > DISCENGINE_DISC_LAST)
        return "";
    return names[code];
}

bool DiscEngine_DiscTypeIsRewritable(int code)
{
    switch (code) {
    case DISCENGINE_DISC_CD_RW:
    case DISCENGINE_DISC_DVD_RW_OVERWRITE:
    case DISCENGINE_DISC_DVD_RW_SEQUENTIAL:
    case DISCENGINE_DISC_DVD_PLUS_RW:
    case DISCENGINE_DISC_CD_RW_OTHER:
    case DISCENGINE_DISC_BD_RE:
    case DISCENGINE_DISC_HD_DVD_RW:
        return true;
    default: return false;
    }
}

// Lists the types that can never take data and counts every other known code as writable, so a
// newly added recordable type is writable by default.
bool DiscEngine_DiscTypeIsWritable(int code)
{
    switch (code) {
    case DISCENGINE_DISC_UNKNOWN:
    case DISCENGINE_DISC_CD_ROM:
    case DISCENGINE_DISC_DVD_ROM:
    case DISCENGINE_DISC_CD_ROM_OTHER:
    case DISCENGINE_DISC_NONE:
    case DISCENGINE_DISC_BD_ROM:
    case DISCENGINE_DISC_HD_DVD_ROM:
        return false;
    // Codes outside the known range land here as well and are rejected: for example, -1 fails code
    // > 0.
    default: return code > 0 && code <= DISCENGINE_DISC_LAST;
    }
}

// Only the types written in place are listed. CD-RW and sequential DVD-RW are rewritable but
// answer false here.
bool DiscEngine_DiscTypeIsOverwritable(int code)
{
    switch (code) {
    case DISCENGINE_DISC_DVD_RAM:
    case DISCENGINE_DISC_DVD_RW_OVERWRITE:
    case DISCENGINE_DISC_DVD_PLUS_RW:
    case DISCENGINE_DISC_BD_RE:
        return true;
    default: return false;
    }
}

// Only these four types allow a simulated write, so any other code, known or not, answers false.
bool DiscEngine_DiscTypeIsTestWritable(int code)
{
    switch (code) {
    case DISCENGINE_DISC_CD_R:
    case DISCENGINE_DISC_CD_RW:
    case DISCENGINE_DISC_DVD_R:
    case DISCENGINE_DISC_DVD_RW_SEQUENTIAL:
        return true; // drives cannot simulate on DVD+R/RW, BD, or DVD-RW written in place
    default: return false;
    }
}

