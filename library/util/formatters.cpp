/*
 * Turns bytes, seconds, dates and padded text into short fixed layouts, each function working from
 * its argument alone.
 */
#include "library/util/formatters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

std::string str2hex(std::string_view cStr) {
  RT_PROC("str2hex");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(cStr.size() * 3);
  for (char c : cStr) {
    // A plain char may be signed; without the cast a byte above 127 could give a negative index.
    auto code = static_cast<unsigned char>(c);
    hex += kDigits[code >> 4];
    hex += kDigits[code & 0x0F];
    hex += ' ';
  }
  return hex;
}

std::string Secs2Time(double Secs) {
  RT_PROC("Secs2Time");
  auto whole = static_cast<long long>(std::trunc(Secs));
  char text[32];
  // For 90061 seconds: 90061 / 3600 is 25 hours, 1501 % 60 is 1 minute and 1 second remains,
  // giving "25:01:01".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string y1md(rt::Date ddate) {
  RT_PROC("y1md");
  if (ddate.isEmpty()) return "     ";
  char text[8];
  std::snprintf(text, sizeof text, "%d%02d%02d", ddate.year() % 10, ddate.month(), ddate.day());
  return text;
}

std::string Rset(std::string_view cVal) {
  RT_PROC("Rset");
  // The width is the length before trimming, so "ab  " becomes "  ab".
  return rt::PadL(rt::AllTrim(cVal), cVal.size());
}
