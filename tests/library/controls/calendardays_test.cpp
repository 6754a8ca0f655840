// The month calendar's date arithmetic: grids of months, moves by days,
// months and years, and the limits of the years it offers.

#include <gtest/gtest.h>

#include "library/controls/calendardays.h"
#include "library/controls/calendarlook.h"
#include "runtime/core/array.h"

namespace {

// The 42 cells are six weeks of seven days. A 31-day month that begins in the last column reaches
// cell 6 + 31 - 1 = 36, which lies in the sixth row. Cell k inside the month holds k - firstCell +
// 1 as text.
TEST(CalendarDays, MonthGridStartsInTheFirstsColumn) {
  struct Case {
    int year, month;
    bool mondayFirst;
    int firstCell, lastCell;  // 0-based cells of the 1st and the last day
  };
  for (const Case& c : {Case{2026, 8, false, 6, 36},   // 1 August 2026 is a Saturday
                        Case{2026, 3, true, 6, 36},    // 1 March 2026 is a Sunday
                        Case{2026, 3, false, 0, 30},
                        Case{2026, 2, true, 6, 33},
                        Case{2024, 2, false, 4, 32}}) {
    auto grid = MonthGrid(c.year, c.month, c.mondayFirst);
    for (int k = 0; k < 42; ++k) {
      if (k < c.firstCell || k > c.lastCell)
        EXPECT_EQ(grid[k], "") << c.year << "-" << c.month << " cell " << k;
      else
        EXPECT_EQ(grid[k], std::to_string(k - c.firstCell + 1)) << c.year << "-" << c.month;
    }
  }
}

TEST(CalendarDays, MovesHoldTheDayToTheMonthAndStayWithinTheYears) {
  using Day = CalendarDay;
  EXPECT_EQ(DaysAway({2025, 12, 31}, 1), (Day{2026, 1, 1}));
  EXPECT_EQ(DaysAway({2024, 3, 1}, -1), (Day{2024, 2, 29}));
  EXPECT_EQ(DaysAway({2025, 3, 3}, -7), (Day{2025, 2, 24}));
  EXPECT_EQ(DaysAway({2025, 4, 28}, 7), (Day{2025, 5, 5}));
  // February has no 31st, so the day is held to 28 and does not spill over into March.
  EXPECT_EQ(MonthsAway({2025, 1, 31}, 1), (Day{2025, 2, 28}));
  EXPECT_EQ(MonthsAway({2026, 1, 15}, -1), (Day{2025, 12, 15}));
  EXPECT_EQ(InYear({2024, 2, 29}, 2025), (Day{2025, 2, 28}));
  // A move out of the years 1582 to 9999 gives nullopt, not the nearest date, so callers must test
  // the result before they use it.
  EXPECT_EQ(DaysAway({9999, 12, 31}, 1), std::nullopt);
  EXPECT_EQ(DaysAway({1582, 1, 1}, -1), std::nullopt);
  EXPECT_EQ(MonthsAway({9999, 12, 1}, 1), std::nullopt);
  EXPECT_EQ(MonthsAway({1582, 1, 1}, -1), std::nullopt);
  EXPECT_EQ(InYear({9999, 5, 1}, 10000), std::nullopt);
  // This call holds instead of refusing: year 1500 becomes 1582, month 13 becomes 12, and day 40
  // becomes the 31st of that December.
  EXPECT_EQ(WithinCalendar({1500, 13, 40}), (Day{1582, 12, 31}));
  EXPECT_EQ(WithinCalendar({2023, 2, 29}), (Day{2023, 2, 28}));
}

TEST(CalendarLook, SchemesBySizeAndName) {
  EXPECT_EQ(CalendarSizeRow(rt::Value(3)).nHt, 7.35);
  EXPECT_EQ(CalendarSizeRow(rt::Value()).nWd, 16.3) << "default size 3";
  EXPECT_EQ(CalendarSizeRow(rt::Value(9)).nWd, 16.3) << "an unknown size gives 3";
  EXPECT_STREQ(CalendarSizeRow(rt::Value(1)).cBtnFont, "7.Arial Bold");
  // Takes the second number of the first pair; get counts from 1.
  auto background = [](const rt::Value& colors) {
    return colors.array()->get(1).array()->get(2).num();
  };
  EXPECT_EQ(background(CalendarColors("sky")), 16777216 + 191 + 220 * 256 + 249 * 65536);
  EXPECT_EQ(background(CalendarColors(rt::Value())), 29937876);
  EXPECT_EQ(background(CalendarColors("GRAY")), 29937876);
  EXPECT_EQ(background(CalendarColors("purple")), 29937876) << "an unknown name gives GRAY";
  // The check compares array pointers, so the caller's own array must come back, not an equal
  // copy.
  rt::ArrayPtr own = rt::NewArray();
  for (int i = 0; i < 7; ++i) own->items.push_back(rt::NewArray({i, 100 + i}));
  EXPECT_EQ(CalendarColors(rt::Value(own)).array(), own) << "seven pairs are used as given";
}

}  // namespace
