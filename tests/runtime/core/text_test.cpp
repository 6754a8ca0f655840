#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "runtime/core/text.h"

namespace rt {
namespace {

TEST(Text, CaseMappingCoversWindows1252Letters) {
  EXPECT_EQ(Upper("abc\xE9\xFF\x9A"), "ABC\xC9\x9F\x8A");
  EXPECT_EQ(Lower("ABC\xC9\x9F\x8A"), "abc\xE9\xFF\x9A");
  EXPECT_EQ(Upper("\xF7"), "\xF7");  // the division sign has no case
}

// The five bytes Windows-1252 leaves without a character.
constexpr unsigned char kUndefined[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool IsUndefined(int byte) { return std::ranges::find(kUndefined, byte) != std::end(kUndefined); }

// Every byte from 0 to 255, in order.
std::string EveryByte() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

// Every byte but the five comes back as it went; they come back "?", as a
// character no byte holds does.
TEST(Text, Utf8RoundTripOfEveryDefinedByte) {
  std::string back;
  for (int b = 0; b < 256; ++b) back += IsUndefined(b) ? '?' : static_cast<char>(b);
  EXPECT_EQ(FromUtf8(ToUtf8(EveryByte())), back);
  EXPECT_EQ(ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(ToUtf8("\x9D"), "\xC2\x9D");      // shown as the control of its number
  EXPECT_EQ(FromUtf8("\xE4\xB8\xAD"), "?");   // no Windows-1252 byte for it
  EXPECT_EQ(FromUtf8("a\xC3"), "a?");         // truncated sequence
}

// No character becomes one of the five, nor any other C1 control: the bytes
// 0x80-0x9F that Windows-1252 defines hold other characters (the euro sign).
TEST(Text, NoC1ControlHasAByte) {
  for (char32_t control = 0x80; control <= 0x9F; ++control)
    EXPECT_EQ(Cp1252Byte(control), std::nullopt) << std::hex << static_cast<unsigned>(control);
  EXPECT_EQ(Cp1252Byte(0x20AC), '\x80');
  EXPECT_EQ(Cp1252Byte(0x7F), '\x7F');
  EXPECT_EQ(Cp1252Byte(0xA0), '\xA0');
}

// Text already in Windows-1252 (a file, a table's bytes) loses the five
// alone, each made "?" and listed as the character of its number.
TEST(Text, DefinedCp1252ListsEachUndefinedByteAsItsCharacter) {
  std::string defined;
  std::vector<UnstorableCharacter> expected;
  for (int b = 0; b < 256; ++b) {
    defined += IsUndefined(b) ? '?' : static_cast<char>(b);
    if (IsUndefined(b)) expected.push_back({static_cast<char32_t>(b)});
  }
  std::vector<UnstorableCharacter> changed;
  EXPECT_EQ(DefinedCp1252(EveryByte(), &changed), defined);
  EXPECT_EQ(changed, expected);
  EXPECT_EQ(DefinedCp1252(EveryByte()), defined) << "asked for no list";
  EXPECT_EQ(CharacterName(expected.back()), "U+009D");
}

// The control bytes, which no box or note shows and every message quotes by
// their codes, are the 32 below the space and DEL; no other byte is one.
TEST(Text, ControlBytesAreThoseBelowTheSpaceAndDel) {
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(IsControlByte(static_cast<char>(b)), b < 0x20 || b == 0x7F) << std::hex << b;
  EXPECT_EQ(ShownControlBytes(std::string("a\x00\x1F \x7F\x80\xA0", 7)), "a<00><1F> <7F>\x80\xA0");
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
