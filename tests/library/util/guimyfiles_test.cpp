/*
 * Checks how values become text and how text becomes arrays: ToText and the functions that join
 * several values, the field and row splitters, line-end repair and some small formatters. ToText's
 * dates depend on the century and date format switches, which outlive a test, so its tests run on
 * a fixture that saves and restores them. The splitters and formatters are checked without that
 * fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/util/formatters.h"
#include "library/util/textsplit.h"
#include "library/util/valuetext.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/datetext.h"
#include "runtime/core/object.h"
#include "runtime/core/sets.h"
#include "testvalues.h"

namespace {

using rt::NewArray;
using rt::Value;
using utiltest::texts;
using utiltest::Thing;

const rt::Date kOct1 = rt::Date::fromYmd(2008, 10, 1);

// Restores the date switches a test changes.
class DateSwitches : public ::testing::Test {
 protected:
  // Set with one argument reads a switch and with two writes it. TearDown puts these values back
  // even when a test stops at a failed assertion.
  void SetUp() override {
    century_ = rt::Set(rt::set::kCentury);
    format_ = rt::Set(rt::set::kDateFormat);
  }
  void TearDown() override {
    rt::Set(rt::set::kCentury, century_);
    rt::Set(rt::set::kDateFormat, format_);
  }
  Value century_, format_;
};

using ToTextTest = DateSwitches;

TEST_F(ToTextTest, GoldenTexts) {
  struct Case {
    Value value, level;
    std::string expected;
  };
  // Without a numeric level each item ends in ", "; level n ends it in n + 1 line ends, so level 2
  // gives "a" and three. An array inside an array goes one level deeper: in the last row 2 gets
  // two line ends, the array holding it adds one, and the outermost adds ", ".
  const Case cases[] = {
      {"as is  ", {}, "as is  "},
      {Value(), {}, "<U>"},
      {rt::NewBlock([](rt::ValueList&) { return Value(); }), {}, "<B>"},
      {std::make_shared<Thing>(), {}, "<O>"},
      {true, {}, "T"},
      {false, {}, "F"},
      {42, {}, "42"},
      {-7, {}, "-7"},
      {Value::number(12.5, 2), {}, "12.50"},
      {Value::number(1500, 2), {}, "1500.00"},
      {12.5, {}, "12.5"},
      {kOct1, {}, "01/10/2008"},
      {rt::Date(), {}, "  /  /    "},
      {NewArray(), {}, ""},
      {NewArray({NewArray()}), {}, ", "},
      {NewArray({1, 2, 3}), {}, "1, 2, 3, "},
      {NewArray({"a", "b"}), 0, "a\r\nb\r\n"},
      {NewArray({"a"}), 2, "a\r\n\r\n\r\n"},
      {NewArray({"a"}), "x", "a, "},
      {NewArray({NewArray({"DHDR", 1}), NewArray({"DFTR", 2})}), {},
       "DHDR\r\n1\r\n, DFTR\r\n2\r\n, "},
      {NewArray({NewArray({1, NewArray({2})})}), {}, "1\r\n2\r\n\r\n\r\n, "},
  };
  // The same texts must come out with the century on or off, so years have four digits either way.
  // The date rows also rely on a day-first format being in force.
  for (bool century : {false, true}) {
    rt::Set(rt::set::kCentury, century);
    for (const Case& c : cases) EXPECT_EQ(ToText(c.value, c.level), c.expected) << c.expected;
    EXPECT_EQ(rt::Set(rt::set::kCentury), Value(century)) << "the switch is left as it was";
  }
}

TEST_F(ToTextTest, KeyRecordListOfTypedFields) {
  // A data file's records: texts, fields with declared decimals, dates and logicals.
  auto records = NewArray({
      NewArray({"DHDR", "1234567", "Fish, Co Ltd", kOct1}),
      NewArray({"DDET", "SNA1", Value::number(1500, 2), Value::number(-2.5, 3), true}),
      NewArray({"DFTR", 1, Value::number(0, 2)}),
  });
  // Numbers keep their declared decimals: 1500 with 2 gives 1500.00 and -2.5 with 3 gives -2.500.
  // The comma inside a text passes through unquoted.
  EXPECT_EQ(ToText(records),
            "DHDR\r\n1234567\r\nFish, Co Ltd\r\n01/10/2008\r\n, "
            "DDET\r\nSNA1\r\n1500.00\r\n-2.500\r\nT\r\n, "
            "DFTR\r\n1\r\n0.00\r\n, ");
}

TEST_F(ToTextTest, DatesFollowTheFormatWithFourDigitYears) {
  rt::Set(rt::set::kDateFormat, "yy.mm.dd");
  EXPECT_EQ(ToText(kOct1), "2008.10.01");
  rt::Set(rt::set::kDateFormat, "mm/dd/yyyy");
  // The century goes off after the format is set, so the four-digit year cannot come from that
  // switch being on.
  rt::Set(rt::set::kCentury, false);
  EXPECT_EQ(ToText(kOct1), "10/01/2008");
}

TEST_F(ToTextTest, DatesAreWhatDToCGivesWithTheCenturyOn) {
  const char* formats[] = {"dd/mm/yy", "yy.mm.dd", "mm/dd/yyyy", "d/m/yy", "m-d-y", "yyyy d m"};
  for (const char* format : formats) {
    rt::Set(rt::set::kDateFormat, format);
    // The year 987 has fewer than four digits and the last date is empty; DToC supplies the
    // expected text for both, so padding and blanks must match it.
    for (rt::Date date : {kOct1, rt::Date::fromYmd(987, 2, 3), rt::Date()}) {
      rt::Set(rt::set::kCentury, true);
      std::string withCentury = rt::DToC(date);
      rt::Set(rt::set::kCentury, false);
      EXPECT_EQ(ToText(date), withCentury) << format;
    }
  }
}

TEST_F(ToTextTest, JoinedLines) {
  // Q2Str starts with a line end and QQ2Str does not. Both put one blank between parts, so an
  // empty middle part leaves two blanks in a row.
  EXPECT_EQ(Q2Str(kOct1, "x"), "\r\n01/10/2008 x");
  EXPECT_EQ(QQ2Str("a", "", "b"), "a  b");
  EXPECT_EQ(QQ2Str(), "");
  EXPECT_EQ(Q2Str(), "\r\n");
  EXPECT_EQ(Q2Str(""), "\r\n");
  EXPECT_EQ(QQ2Str(1, Value(), Value::number(2, 1), NewArray({"z"})), "1 <U> 2.0 z, ");
}

TEST(TextSplitting, Str2ArrayFields) {
  struct Case {
    Value text, delimiter, csv;
    std::vector<std::string> expected;
  };
  // One empty field at the very end is dropped, so "a,b," gives two fields, while leading and
  // inner ones stay. Trailing blanks are cut first: "   " gives one empty field but "" gives none.
  // An empty or non-text delimiter means a comma. The csv mode must be in lower case and still
  // splits at a comma inside quotes, so "x,y" in quotes becomes two fields.
  const Case cases[] = {
      {"a,,b", {}, {}, {"a", "", "b"}},
      {"a,b,", {}, {}, {"a", "b"}},
      {",a", {}, {}, {"", "a"}},
      {"a,b  ", {}, {}, {"a", "b"}},
      {"", {}, {}, {}},
      {"   ", {}, {}, {""}},
      {5, {}, {}, {}},
      {"a;b", ";", {}, {"a", "b"}},
      {"a,b", "", {}, {"a", "b"}},
      {"a,b", 3, {}, {"a", "b"}},
      {"a<>b<>", "<>", {}, {"a", "b"}},
      {"\"x,y\",z", {}, "csv", {"x", "y\"", "z"}},
      {"\"x,y\",z", {}, "csvfile", {"x", "y\"", "z"}},
      {"\"x,y\",z", {}, "CSV", {"\"x", "y\"", "z"}},
      {"\"a\"\"b\",c", {}, "csv", {"ab", "c"}},
      {" \"a\",b", {}, "csv", {" \"a\"", "b"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(texts(Str2Array(c.text, c.delimiter, c.csv)), c.expected) << c.text.textOr("?");
}

TEST(TextSplitting, Str2Matrix2RowsAndColumns) {
  using Rows = std::vector<std::vector<std::string>>;
  auto rows = [](const rt::ArrayPtr& matrix) {
    Rows out;
    for (const Value& row : matrix->items) out.push_back(texts(row.array()));
    return out;
  };
  struct Case {
    Value text, rowDelimiter, columnDelimiter, csv;
    Rows expected;
  };
  // An empty line gives an empty row, but a line end after the last row adds none. A delimiter
  // made of blanks counts as absent, so " " still splits columns at the comma, whereas a tab is
  // used as given.
  const Case cases[] = {
      {"a,b\r\n\r\nc", {}, {}, {}, {{"a", "b"}, {}, {"c"}}},
      {"a,b\r\nc,d\r\n", {}, {}, {}, {{"a", "b"}, {"c", "d"}}},
      {"a b,c", {}, " ", {}, {{"a b", "c"}}},
      {"a\tb,c", {}, "\t", {}, {{"a", "b,c"}}},
      {"a;b|c;d", "|", ";", {}, {{"a", "b"}, {"c", "d"}}},
      {"a,b\r\nc", "  ", {}, {}, {{"a", "b"}, {"c"}}},
      {"\"x,1\",2\r\n\"y\",3", {}, {}, "csv", {{"x", "1\"", "2"}, {"y", "3"}}},
      {"", {}, {}, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(rows(Str2Matrix2(c.text, c.rowDelimiter, c.columnDelimiter, c.csv)), c.expected)
        << c.text.text();
}

TEST(TextSplitting, DosCrsNormalisesLineEnds) {
  struct Case {
    std::string text, expected;
  };
  // A lone LF gains a CR, and two CRs in a row become one. Pairs are taken from the left, so three
  // CRs leave two.
  const Case cases[] = {
      {"a\nb\r\nc\r\rd", "a\r\nb\r\nc\rd"},
      {"", ""},
      {"\n\n", "\r\n\r\n"},
      {"a\r", "a\r"},
      {"\r\r\r", "\r\r"},
      {"x\r\r\ny", "x\r\r\ny"},  // CR CR CR LF: one pair, then CR LF
  };
  for (const Case& c : cases) EXPECT_EQ(DOSCRs(c.text), c.expected);
}

TEST(SmallFormatters, Texts) {
  EXPECT_EQ(str2hex("abc"), "61 62 63 ");
  EXPECT_EQ(str2hex(""), "");
  // The length is given because the text begins with a zero byte, where a string built from the
  // bare literal would end.
  EXPECT_EQ(str2hex(std::string("\x00\xFF", 2)), "00 FF ");
  // 3725 is 1 * 3600 + 2 * 60 + 5. Hours run on past a day, so 90000 gives 25, and fractions of a
  // second are dropped.
  EXPECT_EQ(Secs2Time(3725), "1:02:05");
  EXPECT_EQ(Secs2Time(90000), "25:00:00");
  EXPECT_EQ(Secs2Time(0), "0:00:00");
  EXPECT_EQ(Secs2Time(59.99), "0:00:59");
  // Only the last digit of the year is kept, then two digits each for month and day. 2010
  // therefore starts with 0, and an empty date gives five blanks to hold the width.
  EXPECT_EQ(y1md(kOct1), "81001");
  EXPECT_EQ(y1md(rt::Date::fromYmd(2010, 1, 5)), "00105");
  EXPECT_EQ(y1md(rt::Date()), "     ");
  EXPECT_EQ(Rset("ab  "), "  ab");
  // Trailing blanks move to the front and the length stays the same.
  EXPECT_EQ(Rset(" ab "), "  ab");
  EXPECT_EQ(Rset(""), "");
  EXPECT_EQ(Rset("   "), "   ");
}

}  // namespace
