/*
 * Checks the conversions between numbers and little-endian byte strings, and between codes and
 * single characters. One table drives both directions: signed and unsigned packing must give
 * identical bytes, and the difference shows only when they are read back.
 */
#include <gtest/gtest.h>

#include "runtime/core/binpack.h"

namespace rt {
namespace {

TEST(BinPack, PackAndReadBack) {
  struct Case {
    double number;
    std::string i2, l2;
    int asI, asW;
    long long asL, asU;
  } cases[] = {
      {0, std::string("\0\0", 2), std::string(4, '\0'), 0, 0, 0, 0},
      {1, std::string("\1\0", 2), std::string("\1\0\0\0", 4), 1, 1, 1, 1},
      {-1, "\xFF\xFF", "\xFF\xFF\xFF\xFF", -1, 65535, -1, 4294967295LL},
      {258.9, std::string("\2\1", 2), std::string("\2\1\0\0", 4), 258, 258, 258, 258},
      {-2.7, "\xFE\xFF", "\xFE\xFF\xFF\xFF", -2, 65534, -2, 4294967294LL},
      {70000, std::string("\x70\x11", 2), std::string("\x70\x11\1\0", 4), 4464, 4464, 70000, 70000},
      {2147483648.0, std::string("\0\0", 2), std::string("\0\0\0\x80", 4), 0, 0, -2147483648LL,
       2147483648LL},
  };
  for (const Case& c : cases) {
    // Fractions are cut towards zero, so -2.7 packs as -2, and only the low bytes are kept: 70000
    // - 65536 = 4464, which is 0x1170, stored as 70 11.
    EXPECT_EQ(I2Bin(c.number), c.i2) << c.number;
    EXPECT_EQ(W2Bin(c.number), c.i2);
    EXPECT_EQ(L2Bin(c.number), c.l2) << c.number;
    EXPECT_EQ(U2Bin(c.number), c.l2);
    EXPECT_EQ(Bin2I(c.i2), c.asI) << c.number;
    EXPECT_EQ(Bin2W(c.i2), c.asW);
    EXPECT_EQ(Bin2L(c.l2), c.asL) << c.number;
    EXPECT_EQ(Bin2U(c.l2), c.asU);
  }
  EXPECT_EQ(Bin2I("\x05"), 5);  // short texts read missing bytes as 0
  EXPECT_EQ(Bin2L(""), 0);
}

TEST(BinPack, ChrAndAsc) {
  EXPECT_EQ(Chr(65), "A");
  EXPECT_EQ(Chr(0), std::string(1, '\0'));
  EXPECT_EQ(Chr(256 + 65), "A");  // codes above 255 wrap
  // 460 - 256 = 204, which is 0xCC.
  EXPECT_EQ(Chr(460), "\xCC");
  EXPECT_EQ(Asc("\xE9t\xE9"), 0xE9);
  EXPECT_EQ(Asc(""), 0);
}

}  // namespace
}  // namespace rt
