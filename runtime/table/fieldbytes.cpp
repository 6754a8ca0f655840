#include "runtime/table/fieldbytes.h"

#include <algorithm>

#include "runtime/core/datetext.h"
#include "runtime/core/decimalsum.h"
#include "runtime/core/text.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {

std::string FieldBytes(int pos) {
  const table::WorkArea* area = table::CurrentArea();
  return area ? std::string(area->fieldBytes(pos)) : std::string();
}

bool SpellsNumber(std::string_view bytes) {
  // The sum reads a number's text as a numeric field holds it, and nothing else.
  return DecimalSum().add(bytes) != DecimalSum::Added::kNotANumber;
}

bool SpellsDate(std::string_view bytes) {
  // A day past its month's end reads as another day, or as none: written back it differs.
  return bytes == std::string(8, ' ') || DToS(SToD(bytes)) == bytes;
}

bool HoldsControlBytes(std::string_view bytes) { return std::any_of(bytes.begin(), bytes.end(), IsControlByte); }

std::string ShownBytes(std::string_view bytes) { return ShownControlBytes(DefinedCp1252(AllTrim(bytes))); }

}  // namespace rt
