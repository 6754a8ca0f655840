/*
 * Tests the conversions between numbers and text: rounding, the padded and zero-filled forms, and
 * reading a number from the start of a text. A Number pairs a double with its count of decimals,
 * and most tables check both halves, because the count drives the text. The reading tests run one
 * shared table under the current locale and again under one with a decimal comma, where the
 * results must not change.
 */
#include <limits>

#include <gtest/gtest.h>

#include "runtime/core/numtext.h"
#include "tests/support/commalocale.h"

namespace rt {
namespace {

Number N(double value, int decimals) { return Number{value, decimals}; }

TEST(NumText, RoundsDecimallyHalfAwayFromZero) {
  // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
  // 1.00; the table asks for 1.01. Negative places round to the left of the point, so 1250 at -2
  // becomes 1300.
  struct Case {
    double value;
    int places;
    std::string text;
  } cases[] = {
      {1.005, 2, "1.01"},   {2.675, 2, "2.68"},    {-1.005, 2, "-1.01"}, {0.5, 0, "1"},
      {-0.5, 0, "-1"},      {1.5, 0, "2"},         {2.5, 0, "3"},        {0.045, 2, "0.05"},
      {9.995, 2, "10.00"},  {-0.001, 2, "0.00"},   {1234, -2, "1200"},   {1250, -2, "1300"},
      {9950, -2, "10000"},  {60, -2, "100"},       {40, -2, "0"},        {12.5, 3, "12.500"},
      {123456789012.345, 2, "123456789012.35"},    {1e20, 0, "100000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatDecimal(c.value, c.places), c.text) << c.value << " to " << c.places;
    Number rounded = Round(N(c.value, 5), c.places);
    // The count of decimals never goes below 0: rounding to -2 leaves a whole number, shown as
    // "1200".
    EXPECT_EQ(rounded.decimals, std::max(c.places, 0));
    EXPECT_EQ(NumText(rounded), c.text);
  }
}

TEST(NumText, StrForms) {
  // The width includes the sign and the point, so -7 in four places is "-007". Without a width a
  // number gets ten places, plus the point and its decimals if it has any. One that does not fit
  // the width asked for becomes asterisks.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {Str(N(4, 0)), "         4"},
      {Str(N(-12.5, 2)), "       -12.50"},
      {Str(N(12.5, 1)), "        12.5"},
      {Str(N(12345678901.0, 0)), "12345678901"},  // the default form widens
      {Str(N(17, 0), 7), "     17"},
      {Str(N(17.6, 1), 7), "     18"},            // no decimals asked: rounded
      {Str(N(12.5, 6), 18, 6), "         12.500000"},
      {Str(N(123456, 0), 3), "***"},
      {Str(N(-1.25, 2), 5, 1), " -1.3"},
      {Str(N(3, 0), 0), "         3"},          // width 0: the default form
      {StrZero(N(7, 0), 4), "0007"},
      {StrZero(N(-7, 0), 4), "-007"},
      {StrZero(N(3.14159, 5), 6, 2), "003.14"},
      {StrZero(N(12345, 0), 3), "***"},
      {NumText(N(1600, 0)), "1600"},
      {NumText(N(12.5, 2)), "12.50"},
      {NumText(N(-0.25, 2)), "-0.25"},
      {Str(N(-0.0, 0)), "         0"},           // a negative zero shows no sign
      {NumText(N(-0.0, 2)), "0.00"},
      {Str(N(-0.0, 2), 6, 2), "  0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, c.expected);
}

TEST(NumText, ValReadsTheLeadingNumber) {
  // Reading skips leading blanks and stops at the first character that cannot continue the number.
  // The decimals are the digits found after the point, so "12.50" gives 2 and "5." gives 0.
  struct Case {
    std::string text;
    double value;
    int decimals;
  } cases[] = {
      {"12.50", 12.5, 2}, {"  -3", -3, 0},  {"+4.5x", 4.5, 1}, {"7abc", 7, 0},
      {"abc", 0, 0},      {"", 0, 0},       {"-", 0, 0},       {".", 0, 0},
      {".5", 0.5, 1},     {"5.", 5, 0},     {"\"12", 0, 0},    {"1 2", 1, 0},
      {"00012", 12, 0},
  };
  for (const Case& c : cases) {
    Number n = Val(c.text);
    EXPECT_EQ(n.value, c.value) << c.text;
    EXPECT_EQ(n.decimals, c.decimals) << c.text;
  }
}

// A number past a double's range reads as an infinity of its sign, as strtod
// gives it, never as 0; one too small to tell from 0 reads as 0.
TEST(NumText, ANumberPastTheRangeReadsInfinite) {
  const double inf = std::numeric_limits<double>::infinity();
  // The number of digits alone does not decide: 309 nines exceed the largest double, about
  // 1.8e308, while a 1 with 308 zeros also has 309 digits and still fits.
  const std::string huge = "1" + std::string(400, '0'), nines = std::string(309, '9');
  const std::string tiny = "0." + std::string(400, '0') + "1";
  const struct {
    std::string text;
    double value;
  } cases[] = {
      {huge, inf},        {"-" + huge, -inf}, {"+" + nines + ".5", inf}, {nines + "x", inf},
      {tiny, 0},          {"-" + tiny, -0.0}, {"1" + std::string(308, '0'), 1e308},
  };
  for (const auto& c : cases) {
    // 0 and -0 compare equal, so the sign of a vanished tiny number is not checked.
    EXPECT_EQ(Val(c.text).value, c.value) << c.text;
    EXPECT_EQ(ReadDouble(c.text), c.value) << c.text;
  }
  EXPECT_EQ(ReadDouble("1e400"), inf);
  EXPECT_EQ(ReadDouble(" -1E+999"), -inf);
  EXPECT_EQ(ReadDouble("1e-400"), 0);
}

// ReadDouble reads as strtod does in the C locale, whatever the locale is.
void ExpectReadDoubleCases() {
  // A comma ends the number, so "1,5" gives 1. An "e" without digits after it is left unread, and
  // a second sign leaves no number at all.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {" \t-1.5e3x", -1500}, {"+.25", 0.25}, {"1,5", 1},   {"--5", 0},   {"+-5", 0},
      {"", 0},               {"abc", 0},     {"7.", 7},     {"1e", 1},    {"-0.5", -0.5},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadDouble(c.text), c.value) << c.text;
}

TEST(NumText, ReadDoubleReadsAsTheCLocaleDoes) { ExpectReadDoubleCases(); }

TEST(NumText, ReadDoubleIsTheSameUnderADecimalComma) {
  testing::CommaDecimals comma;
  // The locale may not be installed on the machine; the test is then skipped and does not fail.
  if (!comma) GTEST_SKIP() << comma.kMissing;
  ExpectReadDoubleCases();
  EXPECT_EQ(Val("100.50").value, 100.5);
}

TEST(NumText, IntTruncatesTowardZero) {
  EXPECT_EQ(Int(N(-2.7, 1)).value, -2);
  EXPECT_EQ(Int(N(2.7, 1)).value, 2);
  EXPECT_EQ(Int(N(2.7, 1)).decimals, 0);
  // Truncating -0.5 gives zero, and its text must not carry over the minus sign.
  EXPECT_EQ(NumText(Int(N(-0.5, 1))), "0");
}

}  // namespace
}  // namespace rt
