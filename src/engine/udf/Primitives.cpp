/*
 * Low-level encoders for UDF structures: little- and big-endian integer writers, a CRC over
 * descriptor bodies, tag completion, CS0 d-strings, entity identifiers, timestamps and extent
 * splitting. Timestamp converts between Unix seconds and a civil date through a day count and its
 * inverse. Tag completion reads the descriptor body, so callers fill the body first and call
 * finishTag last.
 */
#include "engine/udf/Primitives.h"

#include <array>
#include <cstring>

namespace udf {
namespace {

// Built at compile time: each entry is the 16-bit remainder of one byte shifted into the top,
// processed most significant bit first.
constexpr std::array<std::uint16_t, 256> makeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = std::uint16_t(byte << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? std::uint16_t((crc << 1) ^ 0x1021) : std::uint16_t(crc << 1);
        table[byte] = crc;
    }
    return table;
}
constexpr auto kCrcTable = makeCrcTable();

// Empty text counts as all below the limit.
bool allBelow(std::u16string_view text, char16_t limit)
{
    for (char16_t unit : text)
        if (unit >= limit)
            return false;
    return true;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Counting the year from March puts a leap day last, so the month formula needs no leap test.
    // Years fall into 400-year eras of 146097 days, rounded downward for negative years.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = unsigned(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + std::int64_t(dayOfEra) - 719468;
}

void civilFromDays(std::int64_t days, int &year, int &month, int &day)
{
    // The inverse of daysFromCivil, working on the same March-based year and 400-year eras.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = unsigned(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = int(std::int64_t(yearOfEra) + era * 400 + (month <= 2));
}

} // namespace

// Little-endian, low byte first.
void putU16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}

void putU32(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = std::uint8_t(value >> (8 * i));
}

void putU64(std::uint8_t *at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = std::uint8_t(value >> (8 * i));
}

void putU16BigEndian(std::uint8_t *at, std::uint16_t value)
{
    at[0] = std::uint8_t(value >> 8);
    at[1] = std::uint8_t(value);
}

std::uint16_t crc16(const std::uint8_t *data, std::size_t length)
{
    // Starts from zero with no final inversion; one table lookup per byte.
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
        crc = std::uint16_t((crc << 8) ^ kCrcTable[((crc >> 8) ^ data[i]) & 0xFF]);
    return crc;
}

void finishTag(std::uint8_t *descriptor, std::uint16_t identifier, Revision revision,
               std::uint32_t location, std::size_t size)
{
    putU16(descriptor, identifier);
    putU16(descriptor + 2, descriptorVersion(revision));
    descriptor[5] = 0;
    putU16(descriptor + 6, 1);
    // The CRC and its length cover the descriptor after its 16-byte tag.
    putU16(descriptor + 8, crc16(descriptor + 16, size - 16));
    putU16(descriptor + 10, std::uint16_t(size - 16));
    putU32(descriptor + 12, location);
    // The tag checksum is the byte sum, mod 256, of the other 15 tag bytes, so it is computed
    // after every other tag field is in place.
    unsigned sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum += descriptor[i];
    descriptor[4] = std::uint8_t(sum);
}

std::string cs0(std::u16string_view name)
{
    // An empty name encodes as an empty string, with no compression byte.
    if (name.empty())
        return {};
    const bool ascii = allBelow(name, 0x80);
    const bool latin1 = allBelow(name, 0x100);
    // ASCII always takes 8 bits per unit; Latin-1 text does so only when the 16-bit form would
    // exceed kMaxCs0Bytes; any unit of 0x100 or above forces 16 bits. A lone 'é' therefore encodes
    // as 16, 0x00, 0xE9 when that fits.
    const bool eightBit = ascii || (latin1 && name.size() * 2 + 1 > kMaxCs0Bytes);
    std::string bytes(1, char(eightBit ? 8 : 16));
    for (char16_t unit : name) {
        if (!eightBit)
            bytes.push_back(char(unit >> 8));
        bytes.push_back(char(unit & 0xFF));
    }
    return bytes;
}

void putDstring(std::uint8_t *at, std::size_t size, std::u16string_view text)
{
    std::memset(at, 0, size);
    std::string bytes = cs0(text);
    // Empty text leaves the whole field zero, its length byte included.
    if (bytes.empty())
        return;
    const std::size_t unit = bytes[0] == 8 ? 1 : 2;
    std::size_t used = bytes.size();
    // The last byte holds the length, so text is cut to whole units in size - 1 bytes: a 32-byte
    // field with 40 units of 16-bit text keeps 1 + 30 = 31 bytes.
    if (used > size - 1)
        used = 1 + (size - 2) / unit * unit;
    // Never end on the first half of a surrogate pair.
    if (unit == 2 && used < bytes.size()) {
        const std::uint8_t high = std::uint8_t(bytes[used - 2]);
        if (high >= 0xD8 && high <= 0xDB)
            used -= 2;
    }
    std::memcpy(at, bytes.data(), used);
    // The stored length includes the compression byte.
    at[size - 1] = std::uint8_t(used);
}

void putCharspec(std::uint8_t *at)
{
    // A 64-byte character-set field: a zero type byte, then the name.
    std::memset(at, 0, 64);
    std::memcpy(at + 1, "OSTA Compressed Unicode", 23);
}

void putEntity(std::uint8_t *at, std::string_view identifier, const std::uint8_t suffix[8])
{
    std::memset(at, 0, 32);
    // A 32-byte entity: a zero flags byte, up to 23 identifier bytes at 1, and the 8-byte suffix
    // at 24.
    std::memcpy(at + 1, identifier.data(), identifier.size() < 23 ? identifier.size() : 23);
    std::memcpy(at + 24, suffix, 8);
}

void putDomainEntity(std::uint8_t *at, Revision revision)
{
    std::uint8_t suffix[8] = {};
    // The revision takes the first two suffix bytes.
    putU16(suffix, std::uint16_t(revision));
    putEntity(at, "*OSTA UDF Compliant", suffix);
}

void putUdfEntity(std::uint8_t *at, std::string_view identifier, Revision revision)
{
    std::uint8_t suffix[8] = {};
    putU16(suffix, std::uint16_t(revision));
    suffix[2] = 4; // OS class UNIX
    suffix[3] = 5; // Linux
    putEntity(at, identifier, suffix);
}

void putImplementationEntity(std::uint8_t *at)
{
    const std::uint8_t suffix[8] = {4, 5, 0, 0, 0, 0, 0, 0};
    putEntity(at, "*Pellandra", suffix);
}

Timestamp Timestamp::fromUnix(std::int64_t seconds, int offsetMinutes)
{
    Timestamp time;
    time.offsetMinutes = offsetMinutes;
    // Local time is the Unix time shifted by the offset.
    const std::int64_t local = seconds + std::int64_t(offsetMinutes) * 60;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Division truncates toward zero, so a negative remainder is moved up a day: -1 seconds gives
    // day -1 at 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    civilFromDays(days, time.year, time.month, time.day);
    time.hour = int(rest / 3600);
    time.minute = int(rest / 60 % 60);
    time.second = int(rest % 60);
    return time;
}

std::int64_t Timestamp::toUnix() const
{
    // Subtracting the offset undoes the shift made in fromUnix.
    return daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60
        + second - std::int64_t(offsetMinutes) * 60;
}

void putTimestamp(std::uint8_t *at, const Timestamp &time)
{
    // Type 1 (local time) in the top four bits, the offset as a 12-bit
    // two's complement number below.
    putU16(at, std::uint16_t(0x1000 | (std::uint16_t(time.offsetMinutes) & 0x0FFF)));
    // Under that encoding an offset of -60 is 0xFFC4 as 16 bits, masked to 0xFC4, so the field
    // holds 0x1FC4.
    putU16(at + 2, std::uint16_t(time.year));
    at[4] = std::uint8_t(time.month);
    at[5] = std::uint8_t(time.day);
    at[6] = std::uint8_t(time.hour);
    at[7] = std::uint8_t(time.minute);
    at[8] = std::uint8_t(time.second);
    at[9] = std::uint8_t(time.centiseconds);
    at[10] = 0;
    at[11] = 0;
}

std::vector<Extent> splitExtents(std::uint64_t size, std::uint32_t firstBlock)
{
    std::vector<Extent> extents;
    // A size of 0 yields no extents. Each extent holds at most kMaxExtent bytes, and the next
    // starts kMaxExtent / kBlock blocks later: 2 * kMaxExtent + 1 bytes give three extents, the
    // last of length 1.
    std::uint32_t block = firstBlock;
    while (size > 0) {
        const std::uint64_t length = size < kMaxExtent ? size : kMaxExtent;
        extents.push_back({std::uint32_t(length), block});
        block += std::uint32_t(kMaxExtent / kBlock);
        size -= length;
    }
    return extents;
}

} // namespace udf
