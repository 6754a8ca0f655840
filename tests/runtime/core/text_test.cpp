#include <gtest/gtest.h>

#include "runtime/core/text.h"

namespace rt {
namespace {

TEST(Text, CaseMappingCoversWindows1252Letters) {
  EXPECT_EQ(Upper("abc\xE9\xFF\x9A"), "ABC\xC9\x9F\x8A");
  EXPECT_EQ(Lower("ABC\xC9\x9F\x8A"), "abc\xE9\xFF\x9A");
  EXPECT_EQ(Upper("\xF7"), "\xF7");  // the division sign has no case
}

TEST(Text, Utf8RoundTripOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(FromUtf8(ToUtf8(all)), all);
  EXPECT_EQ(ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(FromUtf8("\xE4\xB8\xAD"), "?");   // no Windows-1252 byte for it
  EXPECT_EQ(FromUtf8("a\xC3"), "a?");         // truncated sequence
}

TEST(Text, TrimAndPad) {
  EXPECT_EQ(AllTrim("  a b  "), "a b");
  EXPECT_EQ(Trim("  a  "), "  a");
  EXPECT_EQ(LTrim("  a  "), "a  ");
  EXPECT_EQ(PadR("abc", 5), "abc  ");
  EXPECT_EQ(PadR("abcdef", 3), "abc");
  EXPECT_EQ(PadL("7", 3, '0'), "007");
  EXPECT_EQ(PadC("ab", 6), "  ab  ");
}

}  // namespace
}  // namespace rt
