#include "runtime/core/crc32.h"

#include <gtest/gtest.h>

#include <string>

namespace rt {
namespace {

// The values of the standard CRC-32 (zlib's crc32), which the receiver of the
// data files computes too.
TEST(Crc32, IsTheStandardCrcOfTheBytes) {
  struct Case {
    std::string text;
    int64_t crc;
  };
  const Case cases[] = {
      {"", 0},
      {"a", 3904355907},
      {"123456789", 3421780262},
      {"\xFF", 4278190080},  // above 2^31: a whole number, never negative
      {"The quick brown fox jumps over the lazy dog", 1095738169},
      {std::string("ACE\0\xE9", 5), 2241291456},  // every byte counts, a zero byte included
  };
  for (const Case& c : cases) {
    EXPECT_EQ(COM_CRC(c.text), c.crc) << c.text;
    EXPECT_EQ(Crc32(c.text), static_cast<uint32_t>(c.crc));
  }
}

}  // namespace
}  // namespace rt
