#pragma once
// Little-endian loads and stores in record and header buffers, whatever the
// host's byte order. Callers check lengths first; these only move bytes, so
// they are safe on unaligned data.

#include <cstdint>
#include <cstring>

namespace plix {

inline uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t le64(const unsigned char *p) { return uint64_t(le32(p)) | (uint64_t(le32(p + 4)) << 32); }
inline int16_t le16s(const unsigned char *p) { return int16_t(le16(p)); }
inline int32_t le32s(const unsigned char *p) { return int32_t(le32(p)); }
inline int64_t le64s(const unsigned char *p) { return int64_t(le64(p)); }

inline void put16(unsigned char *p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(unsigned char *p, uint32_t v)
{
    put16(p, uint16_t(v));
    put16(p + 2, uint16_t(v >> 16));
}

} // namespace plix
