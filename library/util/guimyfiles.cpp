// GUIMYFILES: value to text, text splitting and small formatters.

#include "library/util/guimyfiles.h"
#include "runtime/core/callstack.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    // The length of the run of equal letters; the minimum covers the last run, where the search
    // finds nothing and gives npos.
    size_t run = std::min(format.find_first_not_of(c, i), format.size()) - i;
    if (c == 'y') return at;
    // For "d/m/yy" a real date has its year at 2 + 1 + 2 + 1 = 6, an empty one at 1 + 1 + 1 + 1 =
    // 4.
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
  // Without a year field, or with a text too short to hold one, DToC's text is returned unchanged.
  if (year == std::string::npos || year + 2 > text.size()) return text;
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", date.year());
  // Two characters give way to four, so "01/10/08" becomes "01/10/2008". An empty date gets four
  // blanks, which keeps its width equal to that of a filled one.
  text.replace(year, 2, date.isEmpty() ? "    " : digits);
  return text;
}

std::string arrayText(const rt::Array& array, const rt::Value& nLevel) {
  // NIL gives level 0 and a number gives the next level up, so passing level on to the elements
  // moves each nesting one step deeper.
  int level = nLevel.isNumber() ? static_cast<int>(nLevel.num()) + 1 : 0;
  std::string separator = ", ";
  if (level > 0) {
    separator.clear();
    for (int i = 0; i < level; ++i) separator += kCrLf;
  }
  std::string text;
  // The separator follows the last element too. At level 0, the array "a", {"b", "c"} gives "a, ",
  // then "b" and "c" each with one CR LF, then ", " after the inner array.
  for (const rt::Value& element : array.items) text += ToText(element, level) + separator;
  return text;
}

bool isBlankOrNoText(const rt::Value& v) { return !v.isText() || rt::Empty(v); }

}  // namespace

std::string ToText(const rt::Value& xValue, const rt::Value& nLevel) {
  RT_PROC("ToText");
  switch (xValue.type()) {
    case rt::Value::Type::Text: return xValue.text();
    // Only arrays use nLevel; arrayText calls back into ToText for each element.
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
    // No level is passed, so an array among the values starts at level 0.
    text += ToText(values[i]);
  }
  return text;
}

}  // namespace util

rt::ArrayPtr Str2Array(const rt::Value& cString, const rt::Value& cDelim, const rt::Value& csv) {
  RT_PROC("Str2Array");
  rt::ArrayPtr fields = rt::NewArray();
  // The test is case-sensitive: "CSV" leaves the quotes alone.
  bool csvQuotes = csv.isText() && csv.text().starts_with("csv");
  // An empty delimiter must not reach the loop below, which would find it at every position
  // without moving on.
  std::string delimiter = cDelim.isText() && !cDelim.text().empty() ? cDelim.text() : ",";
  if (!cString.isText() || cString.text().empty()) return fields;
  std::string text = rt::Trim(cString.text());
  // The closing delimiter lets the loop pick up the last field like the others: "a,b" and "a,b,"
  // both give two fields. A text of blanks only is trimmed to nothing and gives one empty field.
  if (!text.ends_with(delimiter)) text += delimiter;
  for (size_t start = 0, found; (found = text.find(delimiter, start)) != std::string::npos;
       start = found + delimiter.size()) {
    std::string field = text.substr(start, found - start);
    // Looks at the first character only: "12"" pipe" in quotes becomes 12 pipe, while 5" keeps its
    // quote.
    if (csvQuotes && field.starts_with('"')) std::erase(field, '"');
    fields->items.emplace_back(std::move(field));
  }
  return fields;
}

rt::ArrayPtr Str2Matrix2(const rt::Value& cString, const rt::Value& cRowDelim,
                         const rt::Value& cColDelim, const rt::Value& CSV) {
  RT_PROC("Str2Matrix2");
  rt::Value rowDelimiter = isBlankOrNoText(cRowDelim) ? rt::Value(kCrLf) : cRowDelim;
  // A tab would count as blank in the test below and be replaced by ",", so it is recognised
  // beforehand.
  bool tab = cColDelim.isText() && cColDelim.text() == "\t";
  rt::Value columnDelimiter = isBlankOrNoText(cColDelim) && !tab ? rt::Value(",") : cColDelim;
  // Rows are cut without the CSV option, so the quotes are still there when the columns are cut.
  rt::ArrayPtr rows = Str2Array(cString, rowDelimiter);
  // Each row's text is replaced in place by the array of its columns.
  for (rt::Value& row : rows->items) row = Str2Array(row, columnDelimiter, CSV);
  return rows;
}

std::string DOSCRs(std::string_view cText) {
  RT_PROC("DOSCRs");
  std::string withCrLf;
  withCrLf.reserve(cText.size() + cText.size() / 16);
  for (char c : cText) {
    // An LF that already has its CR gets a second one here, so CR LF turns into CR CR LF; the next
    // loop takes the extra CR out again.
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  std::string result;
  result.reserve(withCrLf.size());
  for (size_t i = 0; i < withCrLf.size(); ++i) {
    result += withCrLf[i];
    // Skipping the second CR of a pair keeps pairs from overlapping: four CRs in a row become two,
    // not one.
    if (withCrLf[i] == '\r' && i + 1 < withCrLf.size() && withCrLf[i + 1] == '\r') ++i;
  }
  return result;
}

std::string str2hex(std::string_view cStr) {
  RT_PROC("str2hex");
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(cStr.size() * 3);
  for (char c : cStr) {
    auto code = static_cast<unsigned char>(c);
    // The high half of the byte comes first, then the low half: 0x4B gives "4B ".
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
  // Minutes are the total minutes modulo 60: 7384 seconds are 123 minutes, so 2 hours, 3 minutes
  // and 4 seconds give "2:03:04".
  std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

std::string y1md(rt::Date ddate) {
  RT_PROC("y1md");
  if (ddate.isEmpty()) return "     ";
  char text[8];
  // Only the year's last digit is kept, so dates ten years apart give the same text. The result
  // has five characters, as the blanks for an empty date do.
  std::snprintf(text, sizeof text, "%d%02d%02d", ddate.year() % 10, ddate.month(), ddate.day());
  return text;
}

std::string Rset(std::string_view cVal) {
  RT_PROC("Rset");
  // Padding back to the length before trimming moves the outer blanks to the left and leaves the
  // width as it was.
  return rt::PadL(rt::AllTrim(cVal), cVal.size());
}
