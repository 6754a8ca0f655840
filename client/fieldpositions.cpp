/*
 * Looks up where the current table's fields stand and how large its numeric ones are, so a caller
 * can test a number before storing it.
 */
#include "client/fieldpositions.h"

#include <cmath>

#include "runtime/core/array.h"
#include "runtime/core/numtext.h"
#include "runtime/table/tablefunctions.h"

namespace client {

std::optional<std::string> FindFields(std::initializer_list<WantedField> wanted) {
  for (const WantedField& field : wanted) {
    *field.position = rt::FieldPos(field.name);
    if (*field.position == 0) return std::string(field.name);
  }
  return std::nullopt;
}

bool NumericFieldSize::holds(double value) const {
  // Str fills the width with asterisks when a number is too long: 1234.5 at width 5, decimals 1
  // needs six places, so it is refused.
  return width > 0 && std::isfinite(value) && rt::Str(rt::Number{value, decimals}, width, decimals).front() != '*';
}

NumericFieldSize FieldSizeAt(int position) {
  const rt::ArrayPtr fields = rt::DbStruct();
  if (position < 1 || static_cast<size_t>(position) > fields->items.size()) return {};
  const rt::ValueList& field = fields->items[position - 1].array()->items;
  return {static_cast<int>(field[2].numOr(0)), static_cast<int>(field[3].numOr(0))};
}

}  // namespace client
