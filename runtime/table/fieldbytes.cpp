#include "runtime/table/fieldbytes.h"

#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace rt {

std::string FieldBytes(int pos) {
  const table::WorkArea* area = table::CurrentArea();
  return area ? std::string(area->fieldBytes(pos)) : std::string();
}

}  // namespace rt
