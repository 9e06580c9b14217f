#pragma once
// Big-endian fields of SCSI commands and replies.

#include <cstdint>
#include <cstring>
#include <vector>

namespace mmc {

inline void put16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void put24(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v >> 16);
    put16(p + 1, v);
}
inline void put32(uint8_t *p, uint32_t v)
{
    put16(p, v >> 16);
    put16(p + 2, v);
}
inline uint32_t get16(const uint8_t *p) { return uint32_t(p[0]) << 8 | p[1]; }
inline uint32_t get32(const uint8_t *p) { return get16(p) << 16 | get16(p + 2); }

// CD addresses as minute, second, frame, counted from the 2-second pre-gap.
inline void putMsf(uint8_t *p, int64_t lba)
{
    const int64_t frames = lba >= -150 ? lba + 150 : lba + 450150;
    p[0] = uint8_t(frames / (60 * 75));
    p[1] = uint8_t(frames / 75 % 60);
    p[2] = uint8_t(frames % 75);
}

// Copies a reply built in `reply` into the caller's buffer of `length`
// bytes; returns how many were moved.
inline uint32_t deliver(const uint8_t *reply, uint32_t size, uint8_t *data, uint32_t length)
{
    const uint32_t n = size < length ? size : length;
    if (n)
        std::memcpy(data, reply, n);
    return n;
}

// Sets a reply's leading length field (2 or 4 bytes, counting what follows
// it) and delivers the reply.
inline uint32_t deliverWithLength(std::vector<uint8_t> &reply, int lengthBytes, uint8_t *data,
                                  uint32_t length)
{
    const uint32_t following = uint32_t(reply.size()) - uint32_t(lengthBytes);
    if (lengthBytes == 4)
        put32(reply.data(), following);
    else
        put16(reply.data(), following);
    return deliver(reply.data(), uint32_t(reply.size()), data, length);
}

} // namespace mmc
