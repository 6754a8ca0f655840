/*
 * Computes the checksum a byte at a time through a 256-entry table, which is built on the first
 * call and reused by later ones.
 */
#include "runtime/core/crc32.h"

#include <array>

namespace rt {

uint32_t Crc32(std::string_view bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

// Widening to int64_t keeps values above 2147483647 positive.
int64_t COM_CRC(std::string_view text) { return Crc32(text); }

}  // namespace rt
