#pragma once

#include <QDateTime>

#include <array>

// The 10-byte time stamp record a UDF volume is made with: year (16 bits,
// little-endian), month, day, hour, minute, second (UTC), hundredths, and a
// 16-bit zone field whose low 12 bits hold the local offset from UTC in
// minutes. The offset includes daylight saving time, since that is the local
// time at which the disc is made; a negative offset is written as a 12-bit
// two's complement number (-05:00 is 0xED4), which holds every real offset
// (-12:00 to +14:00) and is what UDF's own time stamps use.
using UdfTimestampRecord = std::array<unsigned char, 10>;

// The record for `now`; an invalid time gives the fixed default
// (2007-03-10 10:10:20.30, offset 0).
UdfTimestampRecord udfTimestampRecord(const QDateTime &now);
