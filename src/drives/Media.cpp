/*
 * Wraps the engine's disc-type queries and holds fixed, ascending tables of nominal speeds for
 * each medium family. It finds which speeds a drive accepts by requesting table speeds through a
 * caller-supplied setter and recording the answers. writeSpeedsFor picks the table and the probing
 * limits from the disc type, and probeSpeeds labels each answer with nearestLabel.
 */
#include "drives/Media.h"

#include <QCoreApplication>

namespace media {

QString discTypeName(int code)
{
    const char *name = DiscEngine_DiscTypeName(code);
    // An empty engine name gives an empty string rather than a translation of "".
    return *name ? QCoreApplication::translate("media", name) : QString();
}

bool isRewritable(int code)
{
    return DiscEngine_DiscTypeIsRewritable(code);
}

bool isWritable(int code)
{
    return DiscEngine_DiscTypeIsWritable(code);
}

bool isOverwritable(int code)
{
    return DiscEngine_DiscTypeIsOverwritable(code);
}

bool isTestWritable(int code)
{
    return DiscEngine_DiscTypeIsTestWritable(code);
}

const QList<SpeedEntry> &cdSpeeds()
{
    // Function-local statics are built once, on first use. Each table is in ascending order, which
    // nearestLabel's search of neighbouring pairs depends on.
    static const QList<SpeedEntry> table{
        {176, "1.0x"},   {353, "2.0x"},   {387, "2.2x"},   {528, "3.0x"},
        {706, "4.0x"},   {1400, "8.0x"},  {1760, "10.0x"}, {2112, "12.0x"},
        {2800, "16.0x"}, {3250, "20.0x"}, {4224, "24.0x"}, {5632, "32.0x"},
        {7040, "40.0x"}, {7744, "44.0x"}, {8448, "48.0x"}, {9152, "52.0x"}};
    return table;
}

const QList<SpeedEntry> &dvdSpeeds()
{
    static const QList<SpeedEntry> table{
        {1385, "1.0x"}, {2770, "2.0x"}, {3324, "2.4x"},   {4155, "3.0x"},   {5540, "4.0x"},
        {6925, "5.0x"}, {8310, "6.0x"}, {11080, "8.0x"}, {16620, "12.0x"}, {22160, "16.0x"}};
    return table;
}

const QList<SpeedEntry> &bdSpeeds()
{
    static const QList<SpeedEntry> table{
        {4495, "1.0x"}, {8991, "2.0x"}, {17980, "4.0x"}, {26970, "6.0x"}};
    return table;
}

QString nearestLabel(const QList<SpeedEntry> &table, quint32 speed)
{
    // Walks adjacent pairs. For 2000 in the CD table, 1760 and 2112 bracket it; 112 is less than
    // 240, so the result is "12.0x". Equal distances take the slower label.
    for (qsizetype j = 1; j < table.size(); ++j) {
        const quint32 slower = table[j - 1].speed, faster = table[j].speed;
        if (slower <= speed && speed <= faster)
            return (faster - speed < speed - slower) ? table[j].label : table[j - 1].label;
    }
    return QString();
}

QList<SpeedEntry> probeSpeeds(const QList<SpeedEntry> &table, const SetAndRead &setAndRead,
                              std::optional<quint32> stopAt, qsizetype entriesTried)
{
    QList<SpeedEntry> found;
    quint32 current = 0;
    const qsizetype count = entriesTried < 0 ? table.size() : qMin(entriesTried, table.size());
    for (qsizetype i = 0; i < count; ++i) {
        const SpeedEntry &nominal = table[i];
        // Entries at or below the last answer are skipped. If asking for 176 answers 706, then
        // 353, 387, 528 and 706 are never requested.
        if (nominal.speed > current) {
            const quint32 previous = current;
            // current is raised before the call, so a failed request still causes every entry up
            // to this one to be skipped.
            current = nominal.speed;
            if (const auto answer = setAndRead(current)) {
                current = *answer;
                const QString label = nearestLabel(table, current);
                // An answer equal to the previous one, or already found, adds nothing; SpeedEntry
                // compares by speed only.
                if (current != previous && !label.isEmpty()
                    && !found.contains(SpeedEntry{current, {}}))
                    found.append({current, label});
            }
        }
        // Only an exact table match stops the loop; a maximum that falls between entries lets the
        // whole table be tried.
        if (stopAt && nominal.speed == *stopAt)
            break;
    }
    return found;
}

QList<SpeedEntry> writeSpeedsFor(int discType, int trackFlag, quint32 maximumWriteSpeed,
                                 const SetAndRead &setAndRead)
{
    switch (discType) {
    case DISCENGINE_DISC_CD_R:
    case DISCENGINE_DISC_CD_RW:
    case DISCENGINE_DISC_CD_R_OTHER:
    case DISCENGINE_DISC_CD_RW_OTHER:
        // maximumWriteSpeed acts as a stop point only for CD media; DVD and BD probing ignore it.
        return probeSpeeds(cdSpeeds(), setAndRead, maximumWriteSpeed);
    case DISCENGINE_DISC_DVD_R:
    case DISCENGINE_DISC_DVD_RAM:
    case DISCENGINE_DISC_DVD_RW_OVERWRITE:
    case DISCENGINE_DISC_DVD_RW_SEQUENTIAL:
    case DISCENGINE_DISC_DVD_PLUS_RW:
    case DISCENGINE_DISC_DVD_PLUS_R:
    case DISCENGINE_DISC_DVD_PLUS_R_DL:
    case DISCENGINE_DISC_DVD_R_DL:
        return probeSpeeds(dvdSpeeds(), setAndRead);
    case DISCENGINE_DISC_BD_ROM:
    case DISCENGINE_DISC_BD_R:
    case DISCENGINE_DISC_BD_RE:
        if (discType == DISCENGINE_DISC_BD_RE && trackFlag == 0)
            return probeSpeeds(bdSpeeds(), setAndRead, std::nullopt, 1);
        return probeSpeeds(bdSpeeds(), setAndRead);
    case kNoMedium: {
        QList<SpeedEntry> offered;
        for (const SpeedEntry &entry : cdSpeeds()) {
            if (entry.speed <= maximumWriteSpeed)
                offered.append(entry);
        }
        return offered;
    }
    default:
        return {};
    }
}

} // namespace media
