/*
 * Converts between calendar dates and the Julian day number that a Date stores. fromYmd lets only
 * days that pass exists reach the conversion; year, month and day each work the date out again
 * from the number.
 */
#include "runtime/core/date.h"

#include <ctime>

#include "runtime/core/seams.h"

namespace rt {
namespace {

struct Ymd {
  int year, month, day;
};

// Fliegel and Van Flandern's conversions between Gregorian dates and Julian day numbers.
int32_t toDayNumber(int y, int m, int d) {
  // a is 1 for January and February, which counts them as months 10 and 11 of a year starting in
  // March, so the leap day falls at its end. 2000-01-01 gives yy 6799, mm 10 and day number
  // 2451545.
  int64_t a = (14 - m) / 12;
  int64_t yy = y + 4800 - a;
  int64_t mm = m + 12 * a - 3;
  return static_cast<int32_t>(d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045);
}

Ymd fromDayNumber(int32_t jd) {
  int64_t a = jd + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  return {static_cast<int>(100 * b + d - 4800 + m / 10), static_cast<int>(m + 3 - 12 * (m / 10)),
          static_cast<int>(e - (153 * m + 2) / 5 + 1)};
}

}  // namespace

Date Date::fromYmd(int year, int month, int day) {
  return exists(year, month, day) ? Date(toDayNumber(year, month, day)) : Date();
}

bool Date::exists(int year, int month, int day) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be checked before it indexes kDays.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

Date Date::today() {
  if (auto fixed = seams::Current().clock) return fixed->date;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fromYmd(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

// Qualified with rt:: because the static member Date::fromDayNumber hides the function above.
int Date::year() const { return isEmpty() ? 0 : rt::fromDayNumber(day_).year; }
int Date::month() const { return isEmpty() ? 0 : rt::fromDayNumber(day_).month; }
int Date::day() const { return isEmpty() ? 0 : rt::fromDayNumber(day_).day; }

int Date::dayOfWeek() const {
  if (isEmpty()) return 0;
  // 2451545 (2000-01-01) gives 6 + 1 = 7, a Saturday.
  return static_cast<int>((day_ + 1) % 7) + 1;  // JD 0 was a Monday
}

Date Date::plusDays(int64_t days) const {
  if (isEmpty()) return *this;
  // The sum is made in 64 bits but then narrowed, hence the caller's duty to keep it in range.
  return Date(static_cast<int32_t>(day_ + days));
}

}  // namespace rt
