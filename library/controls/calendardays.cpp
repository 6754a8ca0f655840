/*
 * Converts calendar days to runtime dates and back, and moves them by days, months or years. Day
 * steps use rt::Date arithmetic, while month and year steps count whole months as integers and
 * then shorten the day to fit. Both kinds give nullopt outside the calendar's years.
 */
#include "library/controls/calendardays.h"

#include <algorithm>

namespace {

bool InCalendarYears(int year) { return year >= kFirstCalendarYear && year <= kLastCalendarYear; }

}  // namespace

CalendarDay DayOf(rt::Date date) { return {date.year(), date.month(), date.day()}; }

rt::Date DateOf(const CalendarDay& day) { return rt::Date::fromYmd(day.year, day.month, day.day); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

std::optional<CalendarDay> DaysAway(const CalendarDay& from, int days) {
  const rt::Date to = DateOf(from).plusDays(days);
  if (to < DateOf({kFirstCalendarYear, 1, 1}) || to > DateOf({kLastCalendarYear, 12, 31}))
    return std::nullopt;
  return DayOf(to);
}

std::optional<CalendarDay> MonthsAway(const CalendarDay& from, int months) {
  // Counts months from year 0: 31 January 2024 plus 1 gives 24289, which splits into year 2024,
  // month 2, and the day becomes 29.
  const int index = from.year * 12 + (from.month - 1) + months;
  const int year = index / 12, month = index % 12 + 1;
  // Must come before DaysInMonth: a negative index can give a month below 1, which would read
  // outside kDays.
  if (!InCalendarYears(year)) return std::nullopt;
  return CalendarDay{year, month, std::min(from.day, DaysInMonth(year, month))};
}

std::optional<CalendarDay> InYear(const CalendarDay& from, int year) {
  return MonthsAway(from, (year - from.year) * 12);
}

int WeekdayColumn(rt::Date date, bool mondayFirst) {
  const int weekday = date.dayOfWeek();  // 1 Sunday ... 7 Saturday
  if (!mondayFirst) return weekday;
  return weekday == 1 ? 7 : weekday - 1;
}

std::array<std::string, 42> MonthGrid(int year, int month, bool mondayFirst) {
  std::array<std::string, 42> cells;
  const int first = WeekdayColumn(rt::Date::fromYmd(year, month, 1), mondayFirst);
  // Column 1 puts day 1 in cell 0. The latest cell used is 7 + 31 - 2 = 36, within the 42.
  for (int day = 1; day <= DaysInMonth(year, month); ++day)
    cells[first + day - 2] = std::to_string(day);
  return cells;
}

CalendarDay WithinCalendar(CalendarDay day) {
  day.year = std::clamp(day.year, kFirstCalendarYear, kLastCalendarYear);
  day.month = std::clamp(day.month, 1, 12);
  // Needs the year and month already clamped, since the upper limit depends on both.
  day.day = std::clamp(day.day, 1, DaysInMonth(day.year, day.month));
  return day;
}
