#pragma once
// The checksum of the engine's journals: FNV-1a over their bytes.

#include <cstdint>
#include <string_view>

namespace rt::table {

inline uint32_t Checksum(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

}  // namespace rt::table
