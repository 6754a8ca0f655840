#include "runtime/table/fieldbytes.h"

#include <algorithm>

#include "runtime/core/decimalsum.h"
#include "runtime/core/text.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {
namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

std::string FieldBytes(int pos) {
  const table::WorkArea* area = table::CurrentArea();
  return area ? std::string(area->fieldBytes(pos)) : std::string();
}

bool SpellsNumber(std::string_view bytes) {
  // The sum reads a number's text as a numeric field holds it, and nothing else.
  return DecimalSum().add(bytes) != DecimalSum::Added::kNotANumber;
}

bool HoldsControlBytes(std::string_view bytes) { return std::any_of(bytes.begin(), bytes.end(), IsControl); }

std::string ShownBytes(std::string_view bytes) {
  std::string shown = DefinedCp1252(AllTrim(bytes));
  std::replace_if(shown.begin(), shown.end(), IsControl, '?');
  return shown;
}

}  // namespace rt
