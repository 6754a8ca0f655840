#include "runtime/core/decimalsum.h"

#include <gtest/gtest.h>

#include <limits>

#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace rt {
namespace {

// Figures of a two-decimal field, added as often as a table holds them: the
// exact sum, and what a field of no decimals then stores.
TEST(DecimalSum, RowsOfTwoDecimalsAddUpExactlyAndRoundOnceWhenStored) {
  const struct {
    double figure;
    int times;
    const char *sum, *stored;
  } cases[] = {{0.15, 10, "1.50", "2"},    {0.35, 30, "10.50", "11"}, {0.05, 10, "0.50", "1"},
               {-0.15, 10, "-1.50", "-2"}, {0.1, 3, "0.30", "0"},     {999999999.99, 3, "2999999999.97", "3000000000"}};
  for (const auto& c : cases) {
    DecimalSum sum(2);
    for (int i = 0; i < c.times; ++i) ASSERT_TRUE(sum.add(Number{c.figure, 2}));
    const Number total = sum.total();
    EXPECT_EQ(NumText(total), c.sum) << c.times << " x " << c.figure;
    EXPECT_EQ(AllTrim(Str(total, 10, 0)), c.stored) << c.times << " x " << c.figure;
  }
}

TEST(DecimalSum, EachNumberIsRoundedToTheSumsDecimalsAsItIsAdded) {
  DecimalSum sum(2);
  EXPECT_TRUE(sum.add(Number{0.155, 3}));   // 0.16, as Round(0.155, 2)
  EXPECT_TRUE(sum.add(Number{0.004, 3}));   // 0.00
  EXPECT_TRUE(sum.add(Number{-1.005, 3}));  // -1.01
  EXPECT_EQ(NumText(sum.total()), "-0.85");
  EXPECT_EQ(sum.total().decimals, 2);

  DecimalSum whole(0);
  EXPECT_TRUE(whole.add(Number{2.5, 1}));
  EXPECT_TRUE(whole.add(Number{-3, 0}));
  EXPECT_EQ(NumText(whole.total()), "0");
  EXPECT_EQ(DecimalSum(4).total().value, 0);
}

TEST(DecimalSum, ANumberPastAnyFieldIsRefusedAndLeavesTheSum) {
  const double inf = std::numeric_limits<double>::infinity();
  DecimalSum sum(2);
  ASSERT_TRUE(sum.add(Number{7.25, 2}));
  for (double refused : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 1e20, -1e20, 1e300}) {
    EXPECT_FALSE(sum.add(Number{refused, 2})) << refused;
  }
  EXPECT_TRUE(sum.add(Number{9.9e19, 0}));  // below 10^20
  EXPECT_TRUE(sum.add(Number{-9.9e19, 0}));
  EXPECT_EQ(NumText(sum.total()), "7.25");
  EXPECT_EQ(sum, [] {
    DecimalSum same(2);
    same.add(Number{7.25, 2});
    return same;
  }());
}

}  // namespace
}  // namespace rt
