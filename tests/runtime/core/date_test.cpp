#include "runtime/core/date.h"

#include <gtest/gtest.h>

#include <chrono>

namespace rt {
namespace {

// A day exists exactly when the Gregorian calendar has it, in the years a
// date holds; each one made comes back as the year, month and day it was
// made of, and none that does not exist is made.
TEST(Date, ExistsExactlyForTheDaysOfTheGregorianCalendar) {
  for (const int year : {0, 1, 4, 100, 400, 1900, 1999, 2000, 2008, 2009, 2100, 9996, 9999, 10000}) {
    for (int month = 0; month <= 13; ++month) {
      for (int day = 0; day <= 32; ++day) {
        const std::chrono::year_month_day calendar{std::chrono::year(year), std::chrono::month(month),
                                                   std::chrono::day(day)};
        const bool exists = calendar.ok() && year >= 1 && year <= 9999;
        EXPECT_EQ(Date::exists(year, month, day), exists) << year << "-" << month << "-" << day;
        const Date made = Date::fromYmd(year, month, day);
        EXPECT_EQ(made.isEmpty(), !exists) << year << "-" << month << "-" << day;
        if (!exists) continue;
        EXPECT_EQ(made.year(), year);
        EXPECT_EQ(made.month(), month);
        EXPECT_EQ(made.day(), day);
      }
    }
  }
}

}  // namespace
}  // namespace rt
