#pragma once

// The small building blocks of UDF descriptors: little-endian fields, the
// descriptor tag with its CRC and checksum, OSTA compressed Unicode (CS0)
// and dstrings, time stamps, entity identifiers and file extents. All are
// pure functions over byte buffers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace udf {

constexpr std::uint32_t kBlock = 2048;
// The largest extent whose length is a whole number of blocks below 2^30.
constexpr std::uint64_t kMaxExtent = 0x3FFFF800;

enum class Revision : std::uint16_t { Udf102 = 0x0102, Udf201 = 0x0201 };

inline std::uint16_t descriptorVersion(Revision revision)
{
    return revision == Revision::Udf102 ? 2 : 3;
}
inline const char *nsrIdentifier(Revision revision)
{
    return revision == Revision::Udf102 ? "NSR02" : "NSR03";
}

// Descriptor tag identifiers (ECMA-167 3/7.2.1 and 4/7.2.1).
enum Tag : std::uint16_t {
    kTagPrimaryVolume = 1,
    kTagAnchorPointer = 2,
    kTagImplementationUse = 4,
    kTagPartition = 5,
    kTagLogicalVolume = 6,
    kTagUnallocatedSpace = 7,
    kTagTerminating = 8,
    kTagLogicalVolumeIntegrity = 9,
    kTagFileSet = 256,
    kTagFileIdentifier = 257,
    kTagFileEntry = 261,
};

void putU16(std::uint8_t *at, std::uint16_t value);
void putU32(std::uint8_t *at, std::uint32_t value);
void putU64(std::uint8_t *at, std::uint64_t value);
void putU16BigEndian(std::uint8_t *at, std::uint16_t value);

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection), the
// descriptor CRC.
std::uint16_t crc16(const std::uint8_t *data, std::size_t length);

// Fills in the 16-byte tag at `descriptor` for a descriptor of `size` bytes:
// identifier, version, serial 1, CRC over the rest, location, and last the
// checksum over the tag itself.
void finishTag(std::uint8_t *descriptor, std::uint16_t identifier, Revision revision,
               std::uint32_t location, std::size_t size);

// CS0 of a name: compression ID 8 (one byte a character) when every
// character is ASCII, or when it is Latin-1 and too long for 16 bits;
// otherwise ID 16 with big-endian UTF-16 units. Empty for an empty name.
std::string cs0(std::u16string_view name);
// The longest CS0 a name may have (identifier fields hold 255 bytes).
constexpr std::size_t kMaxCs0Bytes = 255;

// A dstring field of `size` bytes: CS0 from the start, cut on a character
// boundary to fit, zero padding, and the used length in the last byte. An
// empty text leaves the field all zeros.
void putDstring(std::uint8_t *at, std::size_t size, std::u16string_view text);

// The 64-byte character set specification "OSTA Compressed Unicode".
void putCharspec(std::uint8_t *at);

// A 32-byte entity identifier with its 8-byte suffix.
void putEntity(std::uint8_t *at, std::string_view identifier, const std::uint8_t suffix[8]);
void putDomainEntity(std::uint8_t *at, Revision revision);             // "*OSTA UDF Compliant"
void putUdfEntity(std::uint8_t *at, std::string_view identifier, Revision revision);
void putImplementationEntity(std::uint8_t *at);                         // "*Pellandra"

// A point in time as UDF records it: local time and its offset from UTC.
struct Timestamp {
    int offsetMinutes = 0; // -1440 .. 1440
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, centiseconds = 0;

    // The UTC time `seconds` since the epoch, shown in the zone `offsetMinutes` east of UTC.
    static Timestamp fromUnix(std::int64_t seconds, int offsetMinutes = 0);
    // Seconds since the epoch of this (local) time.
    std::int64_t toUnix() const;
    bool operator==(const Timestamp &) const = default;
};
void putTimestamp(std::uint8_t *at, const Timestamp &time);

// One short allocation descriptor: a run of bytes from a block.
struct Extent {
    std::uint32_t length; // bytes
    std::uint32_t block;  // partition-relative
    bool operator==(const Extent &) const = default;
};
// The extents of `size` bytes stored contiguously from `firstBlock`: full
// extents of kMaxExtent bytes and a tail with the rest; none for 0 bytes.
std::vector<Extent> splitExtents(std::uint64_t size, std::uint32_t firstBlock);

inline std::uint64_t blocksFor(std::uint64_t bytes)
{
    return (bytes + kBlock - 1) / kBlock;
}

} // namespace udf
