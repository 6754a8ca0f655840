#include "runtime/table/fieldbytes.h"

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

std::string ShownBytes(std::string_view bytes) {
  std::string shown = DefinedCp1252(AllTrim(bytes));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace rt
