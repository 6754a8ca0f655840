/*
 * Reads and writes unsigned integers lowest byte first, a byte at a time, so neither alignment nor
 * the machine's byte order matters.
 */
#pragma once
// Little-endian integers inside file headers and pages.

#include <cstdint>

namespace rt::table {

inline uint16_t U16(const unsigned char* p) { return uint16_t(p[0] | p[1] << 8); }
// The top byte is widened before its shift: 0x80 << 24 would not fit in an int.
inline uint32_t U32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
inline uint64_t U64(const unsigned char* p) { return U32(p) | uint64_t(U32(p + 4)) << 32; }
inline void PutU16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void PutU64(unsigned char* p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}

}  // namespace rt::table
