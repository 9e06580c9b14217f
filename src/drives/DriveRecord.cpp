/*
 * Formats a recorder's target-list entry and maps transport list positions to engine transport
 * codes.
 */
#include "drives/DriveRecord.h"

QString targetEntryText(const DriveRecord &record)
{
    QString text = QStringLiteral("%1 %2 (%3) %4")
                       .arg(record.vendor, record.product, record.driveText, record.discTypeName);
    if (record.discType != media::kNoMedium)
        text += QStringLiteral(" %1 MB Free").arg(double(record.freeSpace) / 1048576.0, 0, 'f', 2);
    return text;
}

int transportCodeForIndex(int index)
{
    switch (index) {
    case 0: return DISCENGINE_TRANSPORT_ASPI;
    case 1: return DISCENGINE_TRANSPORT_SPTD;
    case 2: return DISCENGINE_TRANSPORT_SPTI;
    default: return 0;
    }
}
