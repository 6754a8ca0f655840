/*
 * Checks number formatting, number words, ordinals, parity and random numbers, for the most part
 * by tables whose rows give the arguments and the expected result. An empty Value in a row stands
 * for an argument left out. The last tests turn to arguments of the wrong type, which raise
 * errors, and the final one puts its own error block in place for a while to see where such an
 * error is raised.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/util/numbers.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"

namespace {

using rt::Value;

// Makes a number that carries its own count of decimals, which the default text follows: num(12.5,
// 2) gives "12.50".
Value num(double value, int decimals) { return Value::number(value, decimals); }

TEST(NumberText, StrnumGivesTheDefaultTextOrFixedDecimals) {
  struct Case {
    Value n, decimals;
    std::string expected;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The double nearest to 1.005
  // lies just below it, yet the row expects "1.01", so rounding the raw binary value is not
  // enough.
  const Case cases[] = {
      {5, {}, "5"},
      {num(12.5, 2), {}, "12.50"},  // the decimals the value carries
      {num(-0.5, 1), {}, "-0.5"},
      {-3.456, 2, "-3.46"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {1.005, 2, "1.01"},
      {7, 3, "7.000"},
      {1234567.891, 1, "1234567.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(kpStrnum(c.n, c.decimals), c.expected) << c.expected;
}

TEST(NumberText, FixupGroupsPadsAndCuts) {
  struct Case {
    Value n, size, ksep, dsep, cur, incr;
    std::string expected;
  };
  // A text too long for its size loses characters on the left: "1,234" cut to 4 is ",234". With
  // incr true the width grows by the separators put in, here 4 + 1 = 5, and all of it fits. Size 0
  // without incr cuts nothing. At most three separators are set, so the thirteen-digit row begins
  // with "1234".
  const Case cases[] = {
      {1234567.5, {}, {}, {}, {}, {}, "1,234,567.5"},
      {999, {}, {}, {}, {}, {}, "999"},
      {-1234.5, 10, {}, {}, {}, {}, "  -1,234.5"},
      {1234, 11, {}, {}, {}, {}, "      1,234"},
      {1234, 4, {}, {}, {}, {}, ",234"},
      {1234, 4, {}, {}, {}, true, "1,234"},
      {1234.5, 6, {}, {}, {}, true, "1,234.5"},
      {1234.5, 0, {}, {}, "$", {}, "$1,234.5"},
      {-1234.5, 0, {}, {}, "$", {}, "$-1,234.5"},
      {123456789012.0, {}, {}, {}, {}, {}, "123,456,789,012"},
      {1234567890123.0, {}, {}, {}, {}, {}, "1234,567,890,123"},
      {1234567, {}, ".", {}, {}, {}, "1.234.567"},
      {num(1500, 2), 11, {}, {}, {}, {}, "   1,500.00"},
      {5, 30, {}, {}, {}, {}, std::string(20, ' ') + "5"},  // never more than twenty blanks
      {1234, 0, {}, {}, {}, true, "4"},                     // width grown from 0 to 1
  };
  for (const Case& c : cases)
    EXPECT_EQ(kpFixup(c.n, c.size, c.ksep, c.dsep, c.cur, c.incr), c.expected) << c.expected;
}

TEST(NumberText, Num2TxtWritesWordsAndVulgarFractions) {
  struct Case {
    Value n;
    std::string expected;
  };
  // A whole number ends in a blank. The decimals decide the denominator: 12.5 gives 5/10, 12.25
  // gives 25/100, and 7 carrying two decimals gives 00/100. From 1e12 on, stars replace the words,
  // with the sign still ahead of them.
  const Case cases[] = {
      {0, "Zero "},
      {10, "Ten "},
      {11, "Eleven "},
      {19, "Nineteen "},
      {20, "Twenty "},
      {42, "Forty-Two "},
      {105, "One Hundred Five "},
      {300, "Three Hundred "},
      {2500, "Two Thousand, Five Hundred "},
      {1000001, "One Million, One "},
      {2000000000, "Two Billion "},
      {12.5, "Twelve and 5/10"},
      {12.25, "Twelve and 25/100"},
      {num(7, 2), "Seven and 00/100"},
      {-3, "- Three "},
      {1e12, "***"},
      {num(1e12, 1), "***"},
      {1e20, "***"},      // beyond the range of a 64-bit whole number
      {-1e20, "- ***"},
  };
  for (const Case& c : cases) EXPECT_EQ(kpNum2Txt(c.n), c.expected) << c.expected;
}

TEST(NumberText, NumPosAddsOrdinalSuffixes) {
  struct Case {
    Value n;
    Value expected;
  };
  // The last two digits are looked at before the last one: 101 gives "101st", but 111 and 1012
  // take "th". Zero, negative numbers and text give an empty value and raise no error.
  const Case cases[] = {
      {1, "1st"},     {2, "2nd"},   {3, "3rd"},     {4, "4th"},     {11, "11th"},
      {12, "12th"},   {13, "13th"}, {21, "21st"},   {100, "100th"}, {101, "101st"},
      {111, "111th"}, {0, {}},      {-5, {}},       {"7", {}},      {1012, "1012th"},
      {1e20, "100000000000000000000th"},  // beyond the range of a 64-bit whole number
  };
  // kpStrnum raises an error on text, so the message for the row "7" uses 0 instead.
  for (const Case& c : cases) EXPECT_EQ(kpNumPos(c.n), c.expected) << kpStrnum(c.n.isNumber() ? c.n : 0);
}

TEST(NumberText, IsEvenTreatsZeroAsOdd) {
  const std::pair<Value, bool> cases[] = {{0, false},  {2, true},    {-4, true},
                                          {3, false},  {2.5, false}, {1e10, true}};
  for (const auto& [n, expected] : cases) EXPECT_EQ(kpIsEven(n), expected) << n.num();
}

TEST(NumberText, RandomStaysBelowItsLimit) {
  bool seen[10] = {};
  // With even odds, the chance that 2000 draws miss one of the ten values is below 1e-90.
  for (int i = 0; i < 2000; ++i) {
    int64_t r = kpRandom(10);
    // These two must end the test on failure, since r is the index into seen below.
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 10);
    seen[r] = true;
  }
  for (bool s : seen) EXPECT_TRUE(s);
  int64_t r = kpRandom();
  EXPECT_GE(r, 0);
  EXPECT_LT(r, 99999);
}

TEST(NumberText, WrongArgumentTypesRaiseErrors) {
  EXPECT_THROW(kpStrnum("12"), rt::UnhandledError);
  EXPECT_THROW(kpFixup(1, "10"), rt::UnhandledError);
  EXPECT_THROW(kpIsEven(Value()), rt::UnhandledError);
}

}  // namespace

namespace {

// Error texts name the procedure that failed: the error block sees its frame.
TEST(NumberText, AnArgumentErrorIsRaisedInsideTheProcedureItNames) {
  std::string where;
  // The block runs while the failing procedure's frame is still in place, so ProcName(0) names
  // that procedure.
  rt::Value previous = rt::ErrorBlock(rt::NewBlock([&where](rt::ValueList&) -> rt::Value {
    where = rt::ProcName(0);
    return rt::Value();
  }));
  EXPECT_THROW(kpStrnum(Value(1), Value("two")), rt::UnhandledError);
  // Put back before the test ends, because the block refers to the local string.
  rt::ErrorBlock(previous);
  EXPECT_EQ(where, "kpStrnum");
}

}  // namespace
