#include "runtime/table/fieldbytes.h"

#include <algorithm>

#include "runtime/core/decimalsum.h"
#include "runtime/core/text.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number `digits` spell. REQUIRES: digits only.
int Digits(std::string_view digits) {
  int number = 0;
  for (const char c : digits) number = number * 10 + (c - '0');
  return number;
}

// Whether year-month-day is a day of the Gregorian calendar, in the years a date holds.
bool IsRealDay(int year, int month, int day) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

std::string_view FieldView(int pos) {
  const table::WorkArea* area = table::CurrentArea();
  return area ? area->fieldBytes(pos) : std::string_view();
}

std::string FieldBytes(int pos) { return std::string(FieldView(pos)); }

bool SpellsNumber(std::string_view bytes) {
  // The sum reads a number's text as a numeric field holds it, and nothing else.
  return DecimalSum().add(bytes) != DecimalSum::Added::kNotANumber;
}

bool SpellsDate(std::string_view bytes) {
  if (bytes == "        " || bytes == "00000000") return true;
  if (bytes.size() != 8 || !std::all_of(bytes.begin(), bytes.end(), IsDigit)) return false;
  return IsRealDay(Digits(bytes.substr(0, 4)), Digits(bytes.substr(4, 2)), Digits(bytes.substr(6, 2)));
}

bool HoldsControlBytes(std::string_view bytes) { return std::any_of(bytes.begin(), bytes.end(), IsControlByte); }

std::string ShownBytes(std::string_view bytes) { return ShownControlBytes(DefinedCp1252(AllTrim(bytes))); }

}  // namespace rt
