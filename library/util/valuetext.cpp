#include "library/util/valuetext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

// Where the year stands in DToC's text for `format`: DToC writes a day or
// month field in two places whatever the run's length, and an empty date's
// fields as blanks of the run's length.
size_t yearPosition(std::string_view format, bool emptyDate) {
  size_t at = 0;
  for (size_t i = 0; i < format.size();) {
    char c = format[i];
    size_t run = std::min(format.find_first_not_of(c, i), format.size()) - i;
    if (c == 'y') return at;
    at += (c == 'd' || c == 'm') && !emptyDate ? 2 : run;
    i += run;
  }
  return std::string::npos;
}

// The date as DToC writes it, with the year field widened to four digits. The
// century switch is process-wide, so it is not turned on and off around DToC.
std::string dateWithCentury(rt::Date date) {
  std::string format = rt::DateFormat();
  std::string text = rt::DToC(date);
  if (format.find("yyyy") != std::string::npos) return text;
  size_t year = yearPosition(format, date.isEmpty());
  if (year == std::string::npos || year + 2 > text.size()) return text;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", date.year());
  text.replace(year, 2, date.isEmpty() ? "    " : digits);
  return text;
}

std::string arrayText(const rt::Array& array, const rt::Value& nLevel) {
  int level = nLevel.isNumber() ? static_cast<int>(nLevel.num()) + 1 : 0;
  std::string separator = ", ";
  if (level > 0) {
    separator.clear();
    for (int i = 0; i < level; ++i) separator += kCrLf;
  }
  std::string text;
  for (const rt::Value& element : array.items) text += ToText(element, level) + separator;
  return text;
}


}  // namespace

std::string ToText(const rt::Value& xValue, const rt::Value& nLevel) {
  RT_PROC("ToText");
  switch (xValue.type()) {
    case rt::Value::Type::Text: return xValue.text();
    case rt::Value::Type::Array: return arrayText(*xValue.array(), nLevel);
    case rt::Value::Type::Date: return dateWithCentury(xValue.date());
    case rt::Value::Type::Number: return rt::NumText(xValue.numberParts());
    case rt::Value::Type::Logical: return xValue.logical() ? "T" : "F";
    default: return std::string("<") + xValue.typeLetter() + ">";
  }
}

namespace util {

std::string JoinToText(const rt::ValueList& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += ' ';
    text += ToText(values[i]);
  }
  return text;
}

}  // namespace util
