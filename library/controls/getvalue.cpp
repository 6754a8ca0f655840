/*
 * Reads an entry field's text as a typed value. CurrentValue leaves type C to the engine's
 * untransform and passes the buffer of other types to kpXform, whose number case goes through
 * kpNumClean before Val reads it.
 */
#include "library/controls/getvalue.h"

#include <algorithm>

#include "runtime/core/datetext.h"
#include "runtime/core/locale.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace controls {

NumberReading NumberReadingOf(std::string_view cEuro, int bufferLength) {
  return NumberReading{std::string(cEuro), bufferLength, rt::LocaleItem(rt::localeitem::kDecimalSeparator)};
}

rt::Value CurrentValue(const rt::Get& get, const NumberReading& field) {
  if (get.type() == 'C') return get.untransform();
  return kpXform(get.buffer(), std::string(1, get.type()), field);
}

}  // namespace controls

rt::Value kpXform(std::string_view cData, std::string_view cType, const controls::NumberReading& field) {
  std::string type = rt::Upper(cType);
  if (type == "C" || type == "M") return rt::Value(cData);
  // The lookup is for a substring, so Y, T and YT give true in either case; the empty test is
  // needed because an empty text is found at position 0.
  if (type == "L") return rt::Value(!cData.empty() && std::string_view("YT").find(rt::Upper(cData)) != std::string_view::npos);
  if (type == "N") return rt::Value(rt::Val(kpNumClean(cData, field)));
  if (type == "D") return rt::Value(rt::CToD(cData));
  return rt::Value();
}

std::string kpNumClean(std::string_view cNum, const controls::NumberReading& field) {
  std::string accepted = "0123456789-" + (field.cEuro == "E" ? field.systemDecimal : std::string("."));
  std::string clean;
  for (char c : cNum) {
    // With "." as the point, 1,234.50 becomes 1234.50; with cEuro "E" and a system comma, 1.234,50
    // gives the same.
    if (accepted.find(c) == std::string::npos) continue;
    clean += c == ',' ? '.' : c;
  }
  // Taking the larger width keeps PadL from cutting a text longer than the buffer.
  return rt::PadL(clean, std::max(clean.size(), static_cast<size_t>(std::max(field.bufferLength, 0))));
}

bool kpOkDate(std::string_view cDate) { return rt::IsCompleteDateText(cDate); }

bool kpmPicMT(std::string_view cBuffer) {
  return std::all_of(cBuffer.begin(), cBuffer.end(), [](char c) {
    return c == ' ' || c == '-' || c == '/' || c == '(' || c == ')';
  });
}

int kpLen(std::string_view cStr) { return static_cast<int>(cStr.size() - std::count(cStr.begin(), cStr.end(), '\0')); }
