#pragma once
// Calendar dates as day numbers, with an empty date.

#include <compare>
#include <cstdint>

namespace rt {

class Date {
 public:
  constexpr Date() = default;  // the empty date

  // The date y-m-d of the Gregorian calendar; the empty date when it does not exist.
  static Date fromYmd(int year, int month, int day);
  // Whether y-m-d is a day of the Gregorian calendar in the years 1 to 9999,
  // told without making the date.
  static bool exists(int year, int month, int day);
  // A date from its Julian day number; 0 gives the empty date.
  static constexpr Date fromDayNumber(int32_t dayNumber) { return Date(dayNumber); }
  // The local date, or the one the tests fixed (seams.h).
  static Date today();

  constexpr bool isEmpty() const { return day_ == 0; }
  // Julian day number, 0 for the empty date. Differences of day numbers are days.
  constexpr int32_t dayNumber() const { return day_; }

  // REQUIRES: !isEmpty() for the three below; an empty date answers 0.
  int year() const;
  int month() const;
  int day() const;
  // 1 = Sunday ... 7 = Saturday; 0 for the empty date.
  int dayOfWeek() const;

  // Adds days; the empty date stays empty. REQUIRES: the result lies in the
  // years 1 to 9999 (ops.h checks this for the program's "+" and "-").
  Date plusDays(int64_t days) const;

  constexpr auto operator<=>(const Date&) const = default;

 private:
  constexpr explicit Date(int32_t day) : day_(day) {}
  int32_t day_ = 0;  // Julian day number; 0 = empty
};

}  // namespace rt
