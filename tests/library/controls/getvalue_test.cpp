/*
 * Checks how the text typed into an entry field turns into a typed value: numbers under either
 * separator convention, logicals, dates and characters chosen by a type letter, with half-typed
 * dates refused and blank pictures recognised. The last test drives a live subget through focus
 * and typing before asking for its value, so editing and conversion are covered together. Tests
 * that need four-digit years switch the century setting first and put the previous value back at
 * their end, because the setting outlives the test.
 */
#include "library/controls/getvalue.h"

#include <gtest/gtest.h>

#include "library/controls/subget.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"

namespace {

using controls::NumberReading;

TEST(GetValue, NumbersReadWithEitherDecimalSeparator) {
  struct Case {
    const char* text;
    NumberReading field;
    double value;
  } cases[] = {
      {"   1,234.50", {" ", 11, ","}, 1234.5},
      {"   1.234,50", {"E", 11, ","}, 1234.5},
      {"   1,234.50", {"E", 11, "."}, 1234.5},
      {"          ", {" ", 10, "."}, 0},
      {"-12", {" ", 3, "."}, -12},
      {"12 apples", {" ", 9, "."}, 12},
  };
  for (const Case& c : cases) {
    rt::Value v = kpXform(c.text, "N", c.field);
    ASSERT_TRUE(v.isNumber()) << c.text;
    EXPECT_DOUBLE_EQ(v.num(), c.value) << c.text << " cEuro " << c.field.cEuro;
  }
  // The cleaned text is filled with leading blanks to the width of 10: "1234.50" has seven
  // characters, so three blanks come first. The width of 4 below does not cut those seven
  // characters down.
  EXPECT_EQ(kpNumClean("1,234.50", {" ", 10, "."}), "   1234.50");
  EXPECT_EQ(kpNumClean("1.234,50", {"E", 4, ","}), "1234.50");
}

TEST(GetValue, OtherTypes) {
  NumberReading field{" ", 1, "."};
  for (const char* yes : {"y", "t", "Y", "T"}) EXPECT_TRUE(kpXform(yes, "L", field) == rt::Value(true)) << yes;
  for (const char* no : {"n", "f", " ", ""}) EXPECT_TRUE(kpXform(no, "L", field) == rt::Value(false)) << no;
  EXPECT_TRUE(kpXform(" ab ", "C", field) == rt::Value(" ab "));
  EXPECT_TRUE(kpXform("memo", "M", field) == rt::Value("memo"));
  EXPECT_TRUE(kpXform("x", "A", field).isNil());

  rt::Value century = rt::Set(rt::set::kCentury, true);
  EXPECT_TRUE(kpXform("31/12/2009", "D", field) == rt::Value(rt::Date::fromYmd(2009, 12, 31)));
  EXPECT_TRUE(kpXform("31/02/2009", "D", field) == rt::Value(rt::Date()));
  rt::Set(rt::set::kCentury, century);
}

TEST(GetValue, DateCheckRefusesPartlyTypedDates) {
  rt::Value century = rt::Set(rt::set::kCentury, true);
  EXPECT_TRUE(kpOkDate("  /  /    "));
  EXPECT_TRUE(kpOkDate("  .  .  "));
  EXPECT_TRUE(kpOkDate("31/12/2009"));
  EXPECT_FALSE(kpOkDate("  /  /2009"));  // a year alone was once saved as the empty date
  EXPECT_FALSE(kpOkDate("31/12/    "));
  EXPECT_FALSE(kpOkDate("31/02/2009"));
  rt::Set(rt::set::kCentury, century);
}

TEST(GetValue, EmptyPictureAndLength) {
  EXPECT_TRUE(kpmPicMT("(   )    -    "));
  EXPECT_TRUE(kpmPicMT("  /  /    "));
  EXPECT_FALSE(kpmPicMT("  :  "));
  EXPECT_FALSE(kpmPicMT("(021)    -    "));
  // The explicit length keeps the NUL inside the string. The answer 3 is neither the four bytes
  // nor the two at which a C string would end.
  EXPECT_EQ(kpLen(std::string("ab\0c", 4)), 3);
  EXPECT_EQ(kpLen(""), 0);
}

TEST(GetValue, CurrentValueByTheEngineType) {
  rt::Value phone("0211234567");
  subget text(rt::Value(rt::NewBlock([&](rt::ValueList&) { return phone; })), "@R (999) 999-9999");
  text.setFocus();
  // Position 3 of "(021) 123-4567" is the 2. Overstriking it gives "(091) 123-4567", and @R leaves
  // the picture's own characters out of the value.
  text.setPos(3);
  text.Overstrike('9');
  EXPECT_TRUE(controls::CurrentValue(text, {" ", 14, "."}) == rt::Value("0911234567"));

  rt::Value amount = rt::Value::number(5, 2);
  subget number(rt::Value(rt::NewBlock([&](rt::ValueList&) { return amount; })), "9,999.99");
  number.setFocus();
  // The block still answers 5, so 1234.5 can only come from the buffer.
  number.setBuffer("1,234.50");
  rt::Value v = controls::CurrentValue(number, {" ", 8, "."});
  EXPECT_DOUBLE_EQ(v.num(), 1234.5);
}

}  // namespace
