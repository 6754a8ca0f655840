/*
 * Writes dates as texts, reads them back, and tells the time of day. DToC and CToD both follow
 * DateFormat, which combines the date format and century settings: DToC copies its layout, while
 * CToD takes only the order of its fields. DToS and SToD use a fixed yyyymmdd and no setting. Time
 * and Seconds read localNow, where a clock fixed through the seams replaces the system's;
 * MonotonicSeconds ignores that clock.
 */
#include "runtime/core/datetext.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include "runtime/core/seams.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"

namespace rt {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string twoDigits(int n) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", n % 100);
  return buffer;
}

// A year of one or two digits placed in the hundred years from the epoch.
int yearFromEpoch(int shortYear) {
  int epoch = Set(set::kEpoch).intOr(1900);
  // With an epoch of 1930, 30 stays 1930, while 29 gives 1929, which lies before the epoch and
  // becomes 2029.
  int year = epoch / 100 * 100 + shortYear;
  return year < epoch ? year + 100 : year;
}

struct LocalClock {
  std::tm tm{};
  int hundredths = 0;
};

LocalClock localNow() {
  if (auto fixed = seams::Current().clock) {
    LocalClock clock;
    // The fixed clock counts hundredths since midnight: 4500050 is 45000 seconds and 50
    // hundredths, or 12:30:00.50.
    int32_t seconds = fixed->hundredths / 100;
    clock.tm.tm_hour = seconds / 3600;
    clock.tm.tm_min = seconds / 60 % 60;
    clock.tm.tm_sec = seconds % 60;
    clock.hundredths = fixed->hundredths % 100;
    return clock;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  LocalClock clock;
  localtime_r(&seconds, &clock.tm);
  auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  clock.hundredths = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond).count() / 10);
  // to_time_t may round up instead of truncating, which would make the difference negative.
  if (clock.hundredths < 0 || clock.hundredths > 99) clock.hundredths = 0;
  return clock;
}

}  // namespace

std::string DateFormat() {
  std::string format = Lower(Set(set::kDateFormat).textOr("dd/mm/yy"));
  std::string year = Set(set::kCentury).logicalOr(false) ? "yyyy" : "yy";
  size_t start = format.find('y');
  if (start == std::string::npos) return format;
  size_t end = format.find_first_not_of('y', start);
  // Only the first run of y is replaced, whatever its length: "dd/mm/yy" becomes "dd/mm/yyyy" with
  // the century on.
  return format.replace(start, end == std::string::npos ? end : end - start, year);
}

std::string DToC(Date date) {
  std::string format = DateFormat();
  std::string text;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    // Takes the format one run of equal characters at a time: "dd/mm/yyyy" is read as dd, /, mm, /
    // and yyyy.
    size_t run = format.find_first_not_of(c, i);
    size_t length = (run == std::string::npos ? format.size() : run) - i;
    if (c != 'd' && c != 'm' && c != 'y') {
      text += format.substr(i, length);
    } else if (date.isEmpty()) {
      // An empty date keeps its separators and has blanks for the fields, so the text is as wide
      // as for any other date.
      text.append(length, ' ');
    } else if (c == 'y' && length == 4) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "%04d", date.year());
      text += buffer;
    } else {
      // twoDigits keeps the last two digits, so 1995 is written as 95.
      text += twoDigits(c == 'd' ? date.day() : c == 'm' ? date.month() : date.year());
    }
    i += length;
  }
  return text;
}

Date CToD(std::string_view text) {
  std::vector<std::string> runs;
  for (size_t i = 0; i < text.size();) {
    // Anything but a digit separates fields, so "5.3.24" can be read under a format written with
    // slashes.
    if (!isDigit(text[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    runs.emplace_back(text.substr(start, i - start));
  }
  std::string order;  // the fields' letters in the format's order
  for (char c : DateFormat()) {
    if ((c == 'd' || c == 'm' || c == 'y') && order.find(c) == std::string::npos) order += c;
  }
  // Digit runs after the third are ignored; fewer than three, or a format lacking a field, give
  // the empty date.
  if (runs.size() < 3 || order.size() != 3) return Date();
  int day = 0, month = 0, year = 0;
  for (size_t i = 0; i < 3; ++i) {
    // Also keeps std::stoi within the range of int, where it would otherwise throw.
    if (runs[i].size() > 4) return Date();
    int number = std::stoi(runs[i]);
    if (order[i] == 'd') day = number;
    if (order[i] == 'm') month = number;
    // The number of digits decides, not the value: "24" is placed by the epoch, "0024" is the year
    // 24.
    if (order[i] == 'y') year = runs[i].size() <= 2 ? yearFromEpoch(number) : number;
  }
  return Date::fromYmd(year, month, day);
}

std::string DToS(Date date) {
  if (date.isEmpty()) return std::string(8, ' ');
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", date.year(), date.month(), date.day());
  return buffer;
}

Date SToD(std::string_view text) {
  if (text.size() != 8) return Date();
  for (char c : text) {
    // Checked before the conversion because std::stoi accepts leading blanks and signs, and throws
    // on a text with no number. The eight blanks DToS writes for an empty date come back as the
    // empty date here.
    if (!isDigit(c)) return Date();
  }
  auto number = [&](size_t at, size_t length) { return std::stoi(std::string(text.substr(at, length))); };
  return Date::fromYmd(number(0, 4), number(4, 2), number(6, 2));
}

std::string Time() {
  std::tm tm = localNow().tm;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buffer;
}

Number Seconds() {
  LocalClock clock = localNow();
  // Seconds since midnight, so the value starts again from 0 each day: 12:30:00.50 gives 45000.5.
  int whole = clock.tm.tm_hour * 3600 + clock.tm.tm_min * 60 + clock.tm.tm_sec;
  return Number{whole + clock.hundredths / 100.0, 2};
}

double MonotonicSeconds() {
  using namespace std::chrono;
  // The steady clock's starting point is unspecified, so only the difference of two readings has a
  // meaning; setting the system time does not disturb it.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace rt
