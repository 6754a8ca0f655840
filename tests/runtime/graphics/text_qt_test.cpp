// Text that crosses from Qt into the program: Windows-1252 bytes, and every
// character no byte holds either its plain letter or "?", each one listed.

#include "runtime/graphics/text_qt.h"

#include <gtest/gtest.h>

#include <QList>

namespace rt {
namespace {

TEST(FromQString, AWordNoByteHoldsKeepsItsPlainLettersAndSaysWhichChanged) {
  using U = UnstorableCharacter;
  struct Case {
    const char* what;
    QString text;
    std::string bytes;
    std::vector<UnstorableCharacter> changed;
  };
  const Case cases[] = {
      {"Windows-1252 letters and signs", QString::fromUtf8("Caf\u00e9 \u20ac5 \u2019"), "Caf\xE9 \x80" "5 \x92", {}},
      {"a macron", QString::fromUtf8("Ng\u0101i"), "Ngai", {U{0x0101, 'a', 0x0304}}},
      {"capital macrons", QString::fromUtf8("\u0100\u014c"), "AO", {U{0x0100, 'A', 0x0304}, U{0x014C, 'O', 0x0304}}},
      {"a letter and a combining macron", QString::fromUtf8("Nga\u0304i"), "Ngai", {U{0x0101, 'a', 0x0304}}},
      {"e and a combining acute: a byte holds it", QString::fromUtf8("Cafe\u0301"), "Caf\xE9", {}},
      {"a letter with two marks keeps the one a byte holds", QString::fromUtf8("\u1ec7"), "\xEA",
       {U{0x1EC7, '\xEA', 0x0323}}},
      {"u with a diaeresis and a macron", QString::fromUtf8("\u01d6\u01d5"), "\xFC\xDC",
       {U{0x01D6, '\xFC', 0x0304}, U{0x01D5, '\xDC', 0x0304}}},
      // No single character composes them: the mark below stays a mark of its own.
      {"Z and z with a caron and a mark below", QString::fromUtf8("Z\u030c\u0323z\u030c\u0331"), "\x8E\x9E",
       {U{0x1E92, '\x8E', 0x0323, U"\u030c"}, U{0x1E95, '\x9E', 0x0331, U"\u030c"}}},
      {"N and n with a tilde and a mark below", QString::fromUtf8("\u00d1\u0323n\u0303\u032d"), "\xD1\xF1",
       {U{0x1E46, '\xD1', 0x0323, U"\u0303"}, U{0x1E4B, '\xF1', 0x032D, U"\u0303"}}},
      {"no plain letter", QString::fromUtf8("\u0142\u2192"), "??", {U{0x0142}, U{0x2192}}},
      // A plain character and a mark that is no letter is a sign of its own: never its plain character.
      {"signs that take a plain one apart", QString::fromUtf8("\u2260\u226e"), "??", {U{0x2260}, U{0x226E}}},
      {"a sign made of a plain one and a mark", QString::fromUtf8("=\u0338"), "?", {U{0x2260}}},
      {"a character beyond 16 bits", QString::fromUtf8("\U0001F41F"), "?", {U{0x1F41F}}},
      {"a question mark is itself", QString("?"), "?", {}},
      // The controls whose numbers are the bytes Windows-1252 leaves undefined.
      {"the five undefined bytes' characters", QString::fromUtf8("\u0081\u008d\u008f\u0090\u009d"), "?????",
       {U{0x81}, U{0x8D}, U{0x8F}, U{0x90}, U{0x9D}}},
      // A character a byte holds keeps it whatever mark or selector follows.
      {"the copyright sign as phones write it", QString::fromUtf8("\u00a9\ufe0f"), "\xA9",
       {U{0xA9, '\xA9', 0xFE0F, U"\ufe0f"}}},
      {"a trade mark sign and a selector", QString::fromUtf8("Brand\u2122\ufe0f"), "Brand\x99",
       {U{0x2122, '\x99', 0xFE0F, U"\ufe0f"}}},
      {"a keycap", QString::fromUtf8("Row 1\ufe0f\u20e3"), "Row 1", {U{'1', '1', 0xFE0F, U"\ufe0f\u20e3"}}},
      {"a letter Windows-1252 holds and a mark it lacks", QString::fromUtf8("\u00e9\u0331"), "\xE9",
       {U{0xE9, '\xE9', 0x0331, U"\u0331"}}},
      {"a letter Windows-1252 lacks and a mark it lacks", QString::fromUtf8("\u0101\u0331"), "a",
       {U{0x0101, 'a', 0x0331, U"\u0331"}}},
      {"an arrow and a selector: no byte holds the arrow", QString::fromUtf8("\u2192\ufe0f"), "?",
       {U{0x2192, 0, 0, U"\ufe0f"}}},
  };
  for (const Case& c : cases) {
    std::vector<UnstorableCharacter> changed;
    EXPECT_EQ(FromQString(c.text, &changed), c.bytes) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(FromQString(c.text), c.bytes) << c.what << ", asked for no list";
  }
}

// Each of the 251 bytes Windows-1252 defines, but NUL (0 stands for no
// plain form), followed by a combining macron below: the byte stays, the
// mark alone goes and is told, and nothing is refused.
TEST(FromQString, EveryDefinedByteKeepsItsByteBeforeAMarkNoByteHolds) {
  for (int b = 1; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    if (!Cp1252Byte(ToQString(byte).toUcs4().front())) continue;  // one of the five undefined
    std::vector<UnstorableCharacter> changed;
    EXPECT_EQ(FromQString(ToQString(byte) + QChar(0x0331), &changed), byte) << b;
    ASSERT_EQ(changed.size(), 1u) << b;
    EXPECT_EQ(changed[0].plain, byte[0]) << b;
    EXPECT_EQ(changed[0].mark, U'\u0331') << b;
  }
}

TEST(FromQString, AMessageNamesACharacterByItsLetterAndMarkOrItsCode) {
  EXPECT_EQ(CharacterName({0x0101, 'a', 0x0304}), "a with a macron (U+0101)");
  EXPECT_EQ(CharacterName({0x0151, 'o', 0x030B}), "o with a double acute accent (U+0151)");
  EXPECT_EQ(CharacterName({0x1E9B, 's', 0x0307}), "s with a dot above (U+1E9B)");
  EXPECT_EQ(CharacterName({0x01EB, 'o', 0x0328}), "o with an ogonek (U+01EB)");
  EXPECT_EQ(CharacterName({0x2192}), "U+2192");
  EXPECT_EQ(CharacterName({0x1F41F}), "U+1F41F");
  EXPECT_EQ(CharacterName({0x01D6, '\xFC', 0x0304}), "\xFC with a macron (U+01D6)");
  EXPECT_EQ(CharacterName({0x1E46, '\xD1', 0x0323, U"\u0303"}), "\xD1 with a dot below (U+1E46 U+0303)");
  EXPECT_EQ(CharacterName({0xA9, '\xA9', 0xFE0F, U"\ufe0f"}), "\xA9 with a mark (U+00A9 U+FE0F)");
  EXPECT_EQ(CharacterName({0x9D}), "U+009D");
}

}  // namespace
}  // namespace rt
