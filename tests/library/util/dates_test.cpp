/*
 * Runs dates through the library's date helpers and compares month bounds, year bounds, weekday
 * numbers, weekday counts and text layouts with worked answers. The table tests build their own
 * cases and loop over them, and no state passes from one test to the next. Each table also has a
 * row for the empty date, which pins what a helper returns when there is no date.
 */
#include <gtest/gtest.h>

#include <string>

#include "library/util/dates.h"

namespace {

using rt::Date;
using rt::Value;

Date ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

TEST(DateHelpers, MonthAndYearBoundaries) {
  struct Case {
    Date date;
    Date firstOfMonth, firstOfYear;
    int dayOfYear, daysInMonth;
    Date lastOfMonth;
  };
  // 15 February is day 31 + 15 = 46 in either year, while 31 December is day 366 in 2008 and 365
  // in 2009. February has 28 days in 1900 but 29 in 2000, as a century year is leap only when 400
  // divides it.
  const Case cases[] = {
      {ymd(2008, 1, 1), ymd(2008, 1, 1), ymd(2008, 1, 1), 1, 31, ymd(2008, 1, 31)},
      {ymd(2008, 2, 15), ymd(2008, 2, 1), ymd(2008, 1, 1), 46, 29, ymd(2008, 2, 29)},
      {ymd(2009, 2, 15), ymd(2009, 2, 1), ymd(2009, 1, 1), 46, 28, ymd(2009, 2, 28)},
      {ymd(1900, 2, 1), ymd(1900, 2, 1), ymd(1900, 1, 1), 32, 28, ymd(1900, 2, 28)},
      {ymd(2000, 2, 29), ymd(2000, 2, 1), ymd(2000, 1, 1), 60, 29, ymd(2000, 2, 29)},
      {ymd(2008, 4, 30), ymd(2008, 4, 1), ymd(2008, 1, 1), 121, 30, ymd(2008, 4, 30)},
      {ymd(2008, 12, 3), ymd(2008, 12, 1), ymd(2008, 1, 1), 338, 31, ymd(2008, 12, 31)},
      {ymd(2008, 12, 31), ymd(2008, 12, 1), ymd(2008, 1, 1), 366, 31, ymd(2008, 12, 31)},
      {ymd(2009, 12, 31), ymd(2009, 12, 1), ymd(2009, 1, 1), 365, 31, ymd(2009, 12, 31)},
      {Date(), Date(), Date(), 0, 0, Date()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date.dayNumber());
    EXPECT_EQ(kpBoM(c.date), c.firstOfMonth);
    EXPECT_EQ(kpBoYear(c.date), c.firstOfYear);
    EXPECT_EQ(kpDoYear(c.date), c.dayOfYear);
    EXPECT_EQ(kpDinMo(c.date), c.daysInMonth);
    EXPECT_EQ(kpLdom(c.date), Value(c.lastOfMonth));
    // With "n" the result is the day number alone instead of a date, so the empty date's row
    // compares with Date().day().
    EXPECT_EQ(kpLdom(c.date, "n"), Value(c.lastOfMonth.day()));
  }
}

TEST(DateHelpers, BoYearWithoutADateMeansThisYear) {
  Date today = Date::today();
  EXPECT_EQ(kpBoYear(), ymd(today.year(), 1, 1));
  // A text is not taken as a year: "2008" counts as no date and gives the first of this year.
  EXPECT_EQ(kpBoYear("2008"), ymd(today.year(), 1, 1));
}

TEST(DateHelpers, DayOfWeekCountsFromMondayByDefault) {
  Date sunday = ymd(2008, 10, 5);
  Date monday = ymd(2008, 10, 6);
  Date saturday = ymd(2008, 10, 11);
  struct Case {
    Date date;
    Value mode;
    int expected;
  };
  // No mode and an empty text differ: Saturday is 6 without a mode, but 7 with "", which counts
  // from Sunday as "S" does.
  const Case cases[] = {
      {sunday, {}, 7},     {sunday, "S", 1},  {monday, {}, 1},        {monday, "S", 2},
      {saturday, {}, 6},   {saturday, "", 7}, {sunday, "monday", 7},  {monday, "m", 1},
      {Date(), {}, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kpDoW(c.date, c.mode), c.expected) << c.date.dayNumber() << " " << c.mode.textOr("NIL");
}

TEST(DateHelpers, WeekDaysCountMondayToFriday) {
  struct Case {
    Date first, last;
    int expected;
  };
  // Both end days count: 3 to 13 October is Friday, a full week of five and Monday, so 1 + 5 + 1 =
  // 7. The year 2008 is 52 weeks with 260 weekdays, plus a Tuesday and a Wednesday, so 262.
  const Case cases[] = {
      {ymd(2008, 10, 4), ymd(2008, 10, 5), 0},    // Saturday to Sunday
      {ymd(2008, 10, 6), ymd(2008, 10, 10), 5},   // Monday to Friday
      {ymd(2008, 10, 8), ymd(2008, 10, 8), 1},    // a Wednesday alone
      {ymd(2008, 10, 5), ymd(2008, 10, 5), 0},    // a Sunday alone
      {ymd(2008, 10, 10), ymd(2008, 10, 6), 0},   // backwards
      {ymd(2008, 10, 3), ymd(2008, 10, 13), 7},   // Friday to the Monday after next
      {ymd(2008, 12, 29), ymd(2009, 1, 2), 5},    // across the year end
      {ymd(2008, 1, 1), ymd(2008, 12, 31), 262},  // a leap year
      {Date(), ymd(2008, 10, 6), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kpWeekDays(c.first, c.last), c.expected) << c.first.dayNumber();
}

TEST(DateHelpers, D2TxtLayouts) {
  struct Case {
    Date date;
    Value format;
    std::string expected;
  };
  // An unknown format such as "X" falls back to the default layout, and the empty date gives a
  // single blank in each layout tried.
  const Case cases[] = {
      {ymd(2008, 10, 5), {}, "October 5, 2008"},
      {ymd(2008, 10, 5), "E", "5 October 2008"},
      {ymd(2008, 10, 5), "english", "5 October 2008"},
      {ymd(2008, 10, 5), "short", "5 Oct 08"},
      {ymd(2008, 10, 5), "X", "October 5, 2008"},
      {ymd(2005, 1, 31), "S", "31 Jan 05"},
      {Date(), {}, " "},
      {Date(), "E", " "},
      {Date(), "S", " "},
  };
  for (const Case& c : cases) EXPECT_EQ(kpD2Txt(c.date, c.format), c.expected);
}

}  // namespace
