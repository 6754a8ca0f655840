#include "library/util/columnfigure.h"

#include <gtest/gtest.h>

#include <string>

#include "library/util/numbers.h"

namespace {

using rt::Value;

// A figure that fits its column reads as kpFixup gives it; one that does not
// fills the column with asterisks, where kpFixup would cut its first digits.
TEST(FigureInColumn, AFigureThatFitsIsGroupedAndOneTooWideFillsItsColumnWithStars) {
  struct Case {
    Value figure;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {0, 12, "           0"},
      {1234, 12, "       1,234"},
      {-45, 12, "         -45"},
      {999999999, 12, " 999,999,999"},
      {-999999999, 12, "-999,999,999"},  // just fits, sign and all
      {999999999, 11, "999,999,999"},
      {Value::number(1500, 2), 11, "   1,500.00"},
      {Value::number(-12345678.5, 1), 13, "-12,345,678.5"},
      {Value::number(-12345678.5, 1), 12, "************"},
      {9999999999, 12, "************"},  // kpFixup: ",999,999,999"
      {1000000000, 12, "************"},
      {-999999999, 11, "***********"},
      {9999999999, 11, "***********"},   // kpFixup: "999,999,999"
      {Value::number(123456789.5, 1), 12, "************"},
  };
  for (const Case& c : cases) {
    const std::string shown = util::FigureInColumn(c.figure, c.width);
    EXPECT_EQ(shown, c.expected) << c.figure.num() << " in " << c.width;
    EXPECT_EQ(shown.size(), static_cast<size_t>(c.width));
    if (shown.find('*') == std::string::npos) {
      EXPECT_EQ(shown, kpFixup(c.figure, Value(c.width))) << "as kpFixup gives it";
    }
  }
}

}  // namespace
