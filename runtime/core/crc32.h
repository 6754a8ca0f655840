#pragma once
// CRC-32: the polynomial of zip and zlib (0xEDB88320 reflected), initial and
// final value 0xFFFFFFFF, over the bytes as they are. The data file's key
// record and the memory-variable files both use it; the receiver of the data
// files computes the same ("123456789" gives 3421780262, 0xCBF43926).

#include <cstdint>
#include <string_view>

namespace rt {

// The CRC-32 of `bytes`.
uint32_t Crc32(std::string_view bytes);

// COM_CRC: the CRC-32 of a text as a whole number, 0 to 4294967295.
int64_t COM_CRC(std::string_view text);

}  // namespace rt
