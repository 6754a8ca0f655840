/*
 * Runs the text and array helpers on small literal inputs and compares each result with a value
 * worked out by hand. Most tests walk a table of cases; the comparison of nested arrays also
 * depends on the runtime's own number equality.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/util/textarrays.h"
#include "runtime/core/compare.h"
#include "runtime/core/ops.h"
#include "testvalues.h"

namespace {

using rt::NewArray;
using rt::Value;
using utiltest::texts;

TEST(TextHelpers, AmaxMeasuresTextsOrNumbers) {
  auto mixed = NewArray({"fig", "mango", 1234567, NewArray({"a much longer text"})});
  // Only texts count by default: "mango" gives 5, while the number and the longer text in the
  // nested array are passed over.
  EXPECT_EQ(kpAmax(mixed), 5);
  // With true the numbers are measured instead, by their written form: 1234567 has 7 characters.
  EXPECT_EQ(kpAmax(mixed, true), 7);
  EXPECT_EQ(kpAmax(NewArray({Value::number(-12.5, 2)}), true), 6);  // "-12.50"
  EXPECT_EQ(kpAmax(NewArray()), 0);
  EXPECT_EQ(kpAmax(NewArray({1, 2}), false), 0);
}

TEST(TextHelpers, ParseKeepsEmptyPieces) {
  struct Case {
    std::string text, delimiter;
    std::vector<std::string> expected;
  };
  // A trailing or leading delimiter yields an empty piece. Matching runs from the left, so "x---y"
  // leaves "-y", and an empty delimiter splits nothing.
  const Case cases[] = {
      {"x;y;z", ";", {"x", "y", "z"}},
      {"xyz", ";", {"xyz"}},
      {"x;y;", ";", {"x", "y", ""}},
      {";x", ";", {"", "x"}},
      {"", ";", {""}},
      {"x--y--z", "--", {"x", "y", "z"}},
      {"x---y", "--", {"x", "-y"}},
      {"x;y", "", {"x;y"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(kpParse(c.text, c.delimiter)), c.expected) << c.text;
}

TEST(TextHelpers, ParseManyPiecesAcrossGrowthSteps) {
  // Every delimiter ends a piece and the text ends in one, so 99 delimiters give 100 pieces. at()
  // counts from 1: piece 1 is "0", piece 99 is "98" and piece 100 is empty.
  for (int delimiters : {99, 100, 101, 600, 601}) {
    std::string text;
    for (int i = 0; i < delimiters; ++i) text += std::to_string(i) + ";";
    auto pieces = kpParse(text, ";");
    ASSERT_EQ(pieces->size(), static_cast<size_t>(delimiters + 1));
    EXPECT_EQ(pieces->at(1).text(), "0");
    EXPECT_EQ(pieces->at(delimiters).text(), std::to_string(delimiters - 1));
    EXPECT_EQ(pieces->at(delimiters + 1).text(), "");
  }
}

TEST(TextHelpers, SmallTextTransforms) {
  EXPECT_EQ(kpAmp("Save & Exit"), "Save && Exit");
  EXPECT_EQ(kpAmp("&&x"), "&&&&x");
  EXPECT_EQ(kpAmp(""), "");
  // CR and LF go singly and in either order, not just as a pair.
  EXPECT_EQ(kpNoCRLF("one\r\ntwo\r\nthree\n\r"), "onetwothree");
  EXPECT_EQ(kpNoCRLF("a\tb"), "a\tb");
}

TEST(TextHelpers, ProperCapitalisesWords) {
  struct Case {
    std::string text;
    Value letters;
    std::string expected;
  };
  // An empty Value selects the default letters. With "ABC" as the set, "xyz" holds no letters and
  // stays as it is. The literal "\x8E" "BC" is split because B and C would otherwise be read as
  // more hex digits.
  const Case cases[] = {
      {"mcDONALD-smith o'neil", {}, "Mcdonald-Smith O'Neil"},
      {"3rd street", {}, "3Rd Street"},
      {"", {}, ""},
      {"  two  blanks", {}, "  Two  Blanks"},
      {"\xC9mile \xE9MILE", {}, "\xC9Mile \xE9Mile"},  // É is no letter of the set: ends words
      {"\x8E" "BC", {}, "\x8E" "bc"},
      {"abc def", "ABCDEF", "Abc Def"},
      {"abc xyz", "ABC", "Abc xyz"},
  };
  for (const Case& c : cases) EXPECT_EQ(kpProper(c.text, c.letters), c.expected) << c.text;
}

TEST(TextHelpers, CompArrayComparesNestedArrays) {
  auto a = NewArray({1, "ab", NewArray({2, NewArray({3})})});
  struct Case {
    rt::ArrayPtr other;
    bool expected;
  };
  const Case cases[] = {
      {NewArray({1, "ab", NewArray({2, NewArray({3})})}), true},
      {NewArray({1, "ab", NewArray({2, NewArray({4})})}), false},
      {NewArray({1, "ab"}), false},
      {NewArray({1, "a", NewArray({2, NewArray({3})})}), false},  // texts compare exactly
      {NewArray({Value::number(1, 2), "ab", NewArray({2, NewArray({3})})}), true},
      {NewArray({"1", "ab", NewArray({2, NewArray({3})})}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(kpCompArray(a, c.other), c.expected);
  EXPECT_TRUE(kpCompArray(NewArray(), NewArray()));
  // Numbers are equal as the runtime's "==" finds them: a computed 0.1 + 0.2 equals 0.3.
  Value sum = rt::Plus(Value(0.1), Value(0.2));
  // Asserted first, so that a failure in the next line points to kpCompArray and not to the sum.
  ASSERT_TRUE(rt::ExactEqual(sum, Value(0.3)));
  EXPECT_TRUE(kpCompArray(NewArray({sum}), NewArray({0.3})));
}

}  // namespace
