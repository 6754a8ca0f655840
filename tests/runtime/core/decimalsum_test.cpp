#include "runtime/core/decimalsum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace rt {
namespace {

using Added = DecimalSum::Added;

// Figures of a two-decimal field, added as often as a table holds them: the
// exact sum, and what a field of no decimals then stores.
TEST(DecimalSum, RowsOfTwoDecimalsAddUpExactlyAndRoundOnceWhenStored) {
  const struct {
    const char* figure;
    int times;
    const char *sum, *stored;
  } cases[] = {{"0.15", 10, "1.50", "2"},    {"0.35", 30, "10.50", "11"}, {"0.05", 10, "0.50", "1"},
               {"-0.15", 10, "-1.50", "-2"}, {"0.1", 3, "0.30", "0"},     {"999999999.99", 3, "2999999999.97", "3000000000"}};
  for (const auto& c : cases) {
    DecimalSum sum(2);
    for (int i = 0; i < c.times; ++i) ASSERT_EQ(sum.add(c.figure), Added::kAdded);
    EXPECT_EQ(sum.text(), c.sum) << c.times << " x " << c.figure;
    EXPECT_EQ(NumText(sum.total()), c.sum) << c.times << " x " << c.figure;
    EXPECT_EQ(AllTrim(Str(sum.total(), 10, 0)), c.stored) << c.times << " x " << c.figure;
    EXPECT_EQ(NumText(sum.rounded(0)), c.stored) << c.times << " x " << c.figure;
    EXPECT_EQ(sum.roundedText(0), c.stored) << c.times << " x " << c.figure;
  }
}

// Past a double's 15 digits the text keeps every digit of the sum, rounded once.
TEST(DecimalSum, TheRoundedTextKeepsDigitsADoubleDrops) {
  DecimalSum sum(2);
  ASSERT_EQ(sum.add("12345678901234567890.49"), Added::kAdded);
  ASSERT_EQ(sum.add("0.01"), Added::kAdded);
  EXPECT_EQ(sum.roundedText(0), "12345678901234567891");
  EXPECT_EQ(sum.roundedText(1), "12345678901234567890.5");
  EXPECT_EQ(sum.roundedText(4), "12345678901234567890.50") << "never more decimals than the sum keeps";
}

TEST(DecimalSum, EachNumberIsRoundedToTheSumsDecimalsAsItIsAdded) {
  DecimalSum sum(2);
  EXPECT_EQ(sum.add("0.155"), Added::kAdded);   // 0.16, as Round(0.155, 2)
  EXPECT_EQ(sum.add("0.004"), Added::kAdded);   // 0.00
  EXPECT_EQ(sum.add("-1.005"), Added::kAdded);  // -1.01
  EXPECT_EQ(NumText(sum.total()), "-0.85");
  EXPECT_EQ(sum.total().decimals, 2);

  DecimalSum whole(0);
  EXPECT_EQ(whole.add("2.5"), Added::kAdded);
  EXPECT_EQ(whole.add("-3"), Added::kAdded);
  EXPECT_EQ(NumText(whole.total()), "0");
  EXPECT_EQ(DecimalSum(4).total().value, 0);
  EXPECT_EQ(DecimalSum(4).text(), "0.0000");
}

// A field of more decimals than a double's digits keeps them all: the sum is
// rounded once, where it is stored, and never first to fewer places.
TEST(DecimalSum, ManyDecimalsAreKeptUntilTheOneRounding) {
  const struct {
    int decimals;
    std::vector<const char*> figures;
    const char* sum;
    int roundedTo;
    const char* rounded;
  } cases[] = {
      {13, {"0.4999999999995"}, "0.4999999999995", 0, "0"},
      {13, {"-0.4999999999995"}, "-0.4999999999995", 0, "0"},
      {13, {"0.5000000000000"}, "0.5000000000000", 0, "1"},
      {13, {"10000.4999999999995", "-0.0000000000001"}, "10000.4999999999994", 0, "10000"},
      {18, {"123456789.499999999999999999"}, "123456789.499999999999999999", 0, "123456789"},
      {18, {"123456789.499999999999999999", "0.000000000000000001"}, "123456789.500000000000000000", 0, "123456790"},
      {13, {"-2.5", "0.0000000000001"}, "-2.4999999999999", 1, "-2.5"},
      {13, {"-2.5"}, "-2.5000000000000", 0, "-3"},
      {DecimalSum::kMostDecimals + 5, {"0.1"}, "0.100000000000000000000000000000000000", 2, "0.10"},
  };
  for (const auto& c : cases) {
    DecimalSum sum(c.decimals);
    for (const char* figure : c.figures) ASSERT_EQ(sum.add(figure), Added::kAdded) << figure;
    EXPECT_EQ(sum.text(), c.sum) << c.figures[0];
    EXPECT_EQ(NumText(sum.rounded(c.roundedTo)), c.rounded) << c.figures[0];
    EXPECT_EQ(sum.rounded(c.roundedTo).decimals, c.roundedTo) << c.figures[0];
  }
}

// Only what a numeric field holds is read: blanks, one sign, digits and one
// point; the rest (a row of stars, letters, an exponent) is no number.
TEST(DecimalSum, TextThatIsNoNumberOrPastAnyFieldIsRefusedAndLeavesTheSum) {
  const struct {
    const char* text;
    Added added;
    const char* sum;  // after 7.25
  } cases[] = {
      {"   12.50", Added::kAdded, "19.75"},   {"12.5   ", Added::kAdded, "19.75"},
      {"+12.5", Added::kAdded, "19.75"},     {"  -7.25", Added::kAdded, "0.00"},
      {".5", Added::kAdded, "7.75"},         {"5.", Added::kAdded, "12.25"},
      {"        ", Added::kAdded, "7.25"},    {"", Added::kAdded, "7.25"},
      {"000000000000000000000000001", Added::kAdded, "8.25"},
      {"99999999999999999999", Added::kAdded, "100000000000000000006.25"},
      {"************", Added::kNotANumber, "7.25"},  {"  12x4abc ", Added::kNotANumber, "7.25"},
      {"1e9", Added::kNotANumber, "7.25"},   {"nan", Added::kNotANumber, "7.25"},
      {"inf", Added::kNotANumber, "7.25"},   {"-", Added::kNotANumber, "7.25"},
      {".", Added::kNotANumber, "7.25"},     {"1.2.3", Added::kNotANumber, "7.25"},
      {"--1", Added::kNotANumber, "7.25"},   {"- 12", Added::kNotANumber, "7.25"},
      {"1 2", Added::kNotANumber, "7.25"},   {"12-", Added::kNotANumber, "7.25"},
      {"1,200", Added::kNotANumber, "7.25"},
      {"100000000000000000000", Added::kTooLarge, "7.25"},
      {"-100000000000000000000.00", Added::kTooLarge, "7.25"},
  };
  for (const auto& c : cases) {
    DecimalSum sum(2);
    ASSERT_EQ(sum.add("7.25"), Added::kAdded);
    EXPECT_EQ(sum.add(c.text), c.added) << c.text;
    EXPECT_EQ(sum.text(), c.sum) << c.text;
  }
  DecimalSum nul(2), none(2);
  EXPECT_EQ(nul.add(std::string_view("\0\0\0", 3)), Added::kNotANumber);
  EXPECT_EQ(nul, none);
}

// Sums added to and taken from each other, as a row's figure goes to a stock.
TEST(DecimalSum, SumsAddAndTakeAwayExactly) {
  DecimalSum row(2), stock(2);
  ASSERT_EQ(row.add("0.15"), Added::kAdded);
  for (int i = 0; i < 10; ++i) stock -= row;
  EXPECT_EQ(stock.text(), "-1.50");
  for (int i = 0; i < 25; ++i) stock += row;
  EXPECT_EQ(stock.text(), "2.25");
  DecimalSum large(2);
  ASSERT_EQ(large.add("99999999999999999999.99"), Added::kAdded);
  for (int i = 0; i < 1000; ++i) stock += large;
  EXPECT_EQ(stock.text(), "99999999999999999999992.25");
  for (int i = 0; i < 1000; ++i) stock -= large;
  EXPECT_EQ(stock.text(), "2.25");
}

}  // namespace
}  // namespace rt
