/*
 * Fills the UDF time stamp record: date and time fields in UTC, hundredths always 0, and the local
 * offset in the zone field.
 */
#include "burn/UdfTimestamp.h"

UdfTimestampRecord udfTimestampRecord(const QDateTime &now)
{
    UdfTimestampRecord record{0xD7, 0x07, 3, 10, 10, 10, 20, 30, 0, 0};
    if (!now.isValid())
        return record;
    const QDateTime utc = now.toUTC();
    const int year = utc.date().year();
    record[0] = static_cast<unsigned char>(year & 0xFF);
    record[1] = static_cast<unsigned char>(year >> 8);
    record[2] = static_cast<unsigned char>(utc.date().month());
    record[3] = static_cast<unsigned char>(utc.date().day());
    record[4] = static_cast<unsigned char>(utc.time().hour());
    record[5] = static_cast<unsigned char>(utc.time().minute());
    record[6] = static_cast<unsigned char>(utc.time().second());
    record[7] = 0;
    // The offset comes from `now`, not `utc`, whose offset is 0; -05:00 gives -300 minutes, masked
    // to 0xED4, so byte 8 is 0xD4 and byte 9 is 0x0E.
    const int zone = (now.offsetFromUtc() / 60) & 0x0FFF;
    record[8] = static_cast<unsigned char>(zone & 0xFF);
    record[9] = static_cast<unsigned char>(zone >> 8);
    return record;
}
