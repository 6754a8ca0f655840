#pragma once
// The date arithmetic of the month calendar: days as year, month and day
// numbers, moves by days, months and years that stay within the years the
// calendar's year spinner offers, and the day grid of a month.

#include <array>
#include <optional>
#include <string>

#include "runtime/core/date.h"

constexpr int kFirstCalendarYear = 1582;
constexpr int kLastCalendarYear = 9999;

// A day as the calendar shows it.
struct CalendarDay {
  int year = 0, month = 0, day = 0;
  bool operator==(const CalendarDay&) const = default;
};

// The day of a date. REQUIRES: a date that is not empty.
CalendarDay DayOf(rt::Date date);
// The date of a day; the empty date when the day does not exist.
rt::Date DateOf(const CalendarDay& day);
// Number of days of the month.
int DaysInMonth(int year, int month);

// The day `days` days after `from` (before it when negative); none when that
// day lies outside the calendar's years.
std::optional<CalendarDay> DaysAway(const CalendarDay& from, int days);
// The same day number `months` months after `from`, held to that month's
// last day (31 January + 1 gives 28 or 29 February); none outside the years.
std::optional<CalendarDay> MonthsAway(const CalendarDay& from, int months);
// `from` moved to `year`, the day held to the month's last day; none outside the years.
std::optional<CalendarDay> InYear(const CalendarDay& from, int year);

// The grid column, 1 to 7, of a date's weekday: Sunday first, or Monday first.
int WeekdayColumn(rt::Date date, bool mondayFirst);

// The 42 captions of a month's 6 x 7 grid, row by row: the day numbers from
// the 1st's column on, empty before and after.
std::array<std::string, 42> MonthGrid(int year, int month, bool mondayFirst);

// `day` held within the calendar: the year within its years, the month
// within 1 to 12, the day within the month.
CalendarDay WithinCalendar(CalendarDay day);
