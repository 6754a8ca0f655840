// Text that crosses from Qt into the program: Windows-1252 bytes, and every
// character no byte holds either its plain letter or "?", each one listed.

#include "runtime/graphics/text_qt.h"

#include <gtest/gtest.h>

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
      {"a letter with two marks", QString::fromUtf8("\u1ec7"), "e", {U{0x1EC7, 'e', 0x0323}}},
      {"no plain letter", QString::fromUtf8("\u0142\u2192"), "??", {U{0x0142}, U{0x2192}}},
      {"a character beyond 16 bits", QString::fromUtf8("\U0001F41F"), "?", {U{0x1F41F}}},
      {"a question mark is itself", QString("?"), "?", {}},
  };
  for (const Case& c : cases) {
    std::vector<UnstorableCharacter> changed;
    EXPECT_EQ(FromQString(c.text, &changed), c.bytes) << c.what;
    EXPECT_EQ(changed, c.changed) << c.what;
    EXPECT_EQ(FromQString(c.text), c.bytes) << c.what << ", asked for no list";
  }
}

TEST(FromQString, AMessageNamesACharacterByItsLetterAndMarkOrItsCode) {
  EXPECT_EQ(CharacterName({0x0101, 'a', 0x0304}), "a with a macron (U+0101)");
  EXPECT_EQ(CharacterName({0x0151, 'o', 0x030B}), "o with a double acute accent (U+0151)");
  EXPECT_EQ(CharacterName({0x1E9B, 's', 0x0307}), "s with a dot above (U+1E9B)");
  EXPECT_EQ(CharacterName({0x01EB, 'o', 0x0328}), "o with an ogonek (U+01EB)");
  EXPECT_EQ(CharacterName({0x2192}), "U+2192");
  EXPECT_EQ(CharacterName({0x1F41F}), "U+1F41F");
}

}  // namespace
}  // namespace rt
