/*
 * Hands out the stored bytes of the current work area's record and judges field bytes by their
 * spelling. The accessors look up the current area on each call, so a span or view belongs to the
 * area that was current then. The checks take bare bytes and need no open table.
 */
#include "runtime/table/fieldbytes.h"

#include <algorithm>
#include <array>

#include "runtime/core/date.h"
#include "runtime/core/decimalsum.h"
#include "runtime/core/text.h"
#include "runtime/table/dbffile.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number `digits` spell. REQUIRES: digits only.
int Digits(std::string_view digits) {
  // "2008" builds up as 2, 20, 200, 2008; callers pass at most four digits, so the int cannot
  // overflow.
  int number = 0;
  for (const char c : digits) number = number * 10 + (c - '0');
  return number;
}

}  // namespace

std::string FieldBytes(int pos) {
  const table::WorkArea* area = table::CurrentArea();
  return area ? std::string(area->fieldBytes(pos)) : std::string();
}

std::string_view RecordView() {
  const table::WorkArea* area = table::CurrentArea();
  return area ? area->recordBytes() : std::string_view();
}

FieldSpan FieldSpanAt(int pos) {
  table::WorkArea* area = table::CurrentArea();
  // Positions count from 1 but fields() from 0, so the bounds are tested before the subtraction.
  if (!area || pos < 1 || pos > area->fieldCount()) return {};
  const table::FieldDef& field = area->file().fields()[static_cast<size_t>(pos - 1)];
  return {static_cast<size_t>(field.offset), static_cast<size_t>(field.width)};
}

bool SpellsNumber(std::string_view bytes) {
  // The sum reads a number's text as a numeric field holds it, and nothing else.
  return DecimalSum().add(bytes) != DecimalSum::Added::kNotANumber;
}

bool SpellsDate(std::string_view bytes) {
  if (bytes == "        " || bytes == "00000000") return true;
  // Digits subtracts '0' unchecked and the cuts below need eight bytes, so both are tested first.
  if (bytes.size() != 8 || !std::all_of(bytes.begin(), bytes.end(), IsDigit)) return false;
  return Date::exists(Digits(bytes.substr(0, 4)), Digits(bytes.substr(4, 2)), Digits(bytes.substr(6, 2)));
}

bool HoldsControlBytes(std::string_view bytes) {
  // IsControlByte asked once for every byte: a reader checks each field of millions of records.
  static const std::array<bool, 256> kControl = [] {
    std::array<bool, 256> control{};
    for (size_t c = 0; c < control.size(); ++c) control[c] = IsControlByte(static_cast<char>(c));
    return control;
  }();
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return kControl[static_cast<unsigned char>(c)]; });
}

std::string ShownBytes(std::string_view bytes) { return ShownControlBytes(DefinedCp1252(AllTrim(bytes))); }

}  // namespace rt
