/*
 * Checks Transform, which formats a value by a picture, with one table for texts, one for numbers
 * and single checks for the other types. Each table row names its picture when it fails.
 */
#include <gtest/gtest.h>

#include "runtime/core/sets.h"
#include "runtime/core/transform.h"

namespace rt {
namespace {

TEST(Transform, Texts) {
  struct Case {
    const char* text;
    const char* picture;
    const char* expected;
  } cases[] = {
      {"abc\xE9", "@!", "ABC\xC9"},
      {"abc", "", "abc"},
      {"abcdef", "!!X", "ABc"},
      {"ab", "XXXX", "ab  "},
      {"0211234567", "@R (999) 999-9999", "(021) 123-4567"},
      {"abcdef", "X-X", "a-c"},  // without @R a literal takes the character's place
      {"hello", "@! XX", "HE"},
      {"hello", "@K", "hello"},
      {"mixed", "@R! AA", "MI"},
      {"", "@R 99/99", "  /  "},
      {"1234", "@R 99 days", "12 days"},
  };
  for (const Case& c : cases) EXPECT_EQ(Transform(c.text, c.picture), c.expected) << c.picture;
}

TEST(Transform, Numbers) {
  struct Case {
    Value number;
    const char* picture;
    const char* expected;
  } cases[] = {
      {250, "###,###,###", "        250"},
      {1000, "###,###,###", "      1,000"},
      {1234567.891, "###,###,###", "  1,234,568"},
      {-1234.5, "99,999.99", "-1,234.50"},
      {-123, "9,999", " -123"},
      {-5, "999", " -5"},
      {-123, "999", "***"},
      {123456, "9,999", "*****"},
      {1.005, "9.99", "1.01"},
      {0.5, "999.99", "  0.50"},
      {0.5, ".99", ".50"},
      {-0.001, "9.99", "0.00"},
      {12, "9999", "  12"},
      {Value::number(12.5, 2), "", "        12.50"},
      {7, "$ 999", "$   7"},
      {7, "XXXX", "         7"},
  };
  for (const Case& c : cases) EXPECT_EQ(Transform(c.number, c.picture), c.expected) << c.picture;
}

TEST(Transform, DatesLogicalsAndOthers) {
  // Century makes the year four digits wide, in an empty date too. The old setting is put back
  // below so that it does not leak into later tests.
  Value previous = Set(set::kCentury, true);
  EXPECT_EQ(Transform(Date::fromYmd(2009, 9, 30), "99/99/9999"), "30/09/2009");
  EXPECT_EQ(Transform(Date(), ""), "  /  /    ");
  Set(set::kCentury, previous);
  EXPECT_EQ(Transform(true, ""), "T");
  EXPECT_EQ(Transform(false, "L"), "F");
  EXPECT_EQ(Transform(true, "Y"), "Y");
  EXPECT_EQ(Transform(Value(), "XX"), "");
}

}  // namespace
}  // namespace rt
