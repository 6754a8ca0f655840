#include "client/fieldpositions.h"

#include "runtime/table/tablefunctions.h"

namespace client {

std::optional<std::string> FindFields(std::initializer_list<WantedField> wanted) {
  for (const WantedField& field : wanted) {
    *field.position = rt::FieldPos(field.name);
    if (*field.position == 0) return std::string(field.name);
  }
  return std::nullopt;
}

}  // namespace client
