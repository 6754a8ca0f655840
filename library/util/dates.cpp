/*
 * Works out calendar boundaries, day counts and worded dates from rt::Date values. Functions that
 * need a month or year turn the empty date away first, because month - 1 indexes the tables here.
 * Month lengths come from one table plus a leap-year test, reached through kpDinMo, which kpLdom
 * reuses; kpDoYear likewise counts from kpBoYear.
 */
#include <array>
#include <string>

#include "library/util/argument.h"
#include "library/util/dates.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"

namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Leaves the leap rule to rt::Date: fromYmd gives the empty date when the year has no 29 February.
bool isLeapYear(int year) { return !rt::Date::fromYmd(year, 2, 29).isEmpty(); }

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[static_cast<size_t>(month - 1)];
}

// First character of the option in upper case, or 0 for an empty text.
char modeLetter(const rt::Value& option, std::string_view fallback, std::string_view operation) {
  std::string mode = rt::Upper(util::TextArg(option, fallback, operation));
  return mode.empty() ? 0 : mode[0];
}

// dayOfWeek counts from Sunday as 1, so 7 is Saturday.
bool isWorkingDay(rt::Date date) {
  int weekday = date.dayOfWeek();
  return weekday != 1 && weekday != 7;
}

}  // namespace

rt::Date kpBoM(rt::Date dDate) {
  RT_PROC("kpBoM");
  if (dDate.isEmpty()) return dDate;
  return rt::Date::fromYmd(dDate.year(), dDate.month(), 1);
}

rt::Date kpBoYear(const rt::Value& d) {
  RT_PROC("kpBoYear");
  // An empty date is still a date, so it stays empty and does not turn into today.
  rt::Date date = d.isDate() ? d.date() : rt::Date::today();
  if (date.isEmpty()) return date;
  return rt::Date::fromYmd(date.year(), 1, 1);
}

int kpDoYear(rt::Date dDate) {
  RT_PROC("kpDoYear");
  if (dDate.isEmpty()) return 0;
  return dDate.dayNumber() - kpBoYear(dDate).dayNumber() + 1;
}

int kpDoW(rt::Date dDate, const rt::Value& cMode) {
  RT_PROC("kpDoW");
  int sundayFirst = dDate.dayOfWeek();
  // The empty date returns before cMode is looked at; kpLdom and kpD2Txt check their option first.
  if (sundayFirst == 0 || modeLetter(cMode, "M", "kpDoW") != 'M') return sundayFirst;
  return sundayFirst == 1 ? 7 : sundayFirst - 1;
}

int kpDinMo(rt::Date dDate) {
  RT_PROC("kpDinMo");
  if (dDate.isEmpty()) return 0;
  return daysInMonth(dDate.year(), dDate.month());
}

rt::Value kpLdom(rt::Date dDate, const rt::Value& cFlag) {
  RT_PROC("kpLdom");
  // The whole option must be "N" or "n"; unlike in kpDoW, a longer word such as "No" does not
  // count.
  bool asNumber = rt::Upper(util::TextArg(cFlag, "d", "kpLdom")) == "N";
  if (dDate.isEmpty()) return asNumber ? rt::Value(0) : rt::Value(dDate);
  int lastDay = kpDinMo(dDate);
  if (asNumber) return lastDay;
  return rt::Date::fromYmd(dDate.year(), dDate.month(), lastDay);
}

int kpWeekDays(rt::Date dFirst, rt::Date dLast) {
  RT_PROC("kpWeekDays");
  if (dFirst.isEmpty() || dLast.isEmpty() || dLast < dFirst) return 0;
  int64_t days = int64_t{dLast.dayNumber()} - dFirst.dayNumber() + 1;
  // Every run of seven days holds five working days; walk the rest.
  int64_t count = days / 7 * 5;
  // Starts after the whole weeks, so at most six days are walked. From a Friday to the Monday ten
  // days later is 11 days: one week gives 5, then Friday to Monday adds 2, together 7.
  for (rt::Date d = dFirst.plusDays(days / 7 * 7); d <= dLast; d = d.plusDays(1))
    count += isWorkingDay(d) ? 1 : 0;
  return static_cast<int>(count);
}

std::string kpD2Txt(rt::Date dDate, const rt::Value& cFormat) {
  RT_PROC("kpD2Txt");
  char format = modeLetter(cFormat, "A", "kpD2Txt");
  if (dDate.isEmpty()) return " ";
  std::string day = std::to_string(dDate.day());
  std::string year = std::to_string(dDate.year());
  std::string month = kMonthNames[static_cast<size_t>(dDate.month() - 1)];
  if (format == 'E') return day + " " + month + " " + year;
  // 2008 becomes "08"; a year of one or two digits is kept whole.
  if (format == 'S') return day + " " + month.substr(0, 3) + " " + year.substr(year.size() > 2 ? year.size() - 2 : 0);
  return month + " " + day + ", " + year;
}
