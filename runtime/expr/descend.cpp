/*
 * Turns a value into one that sorts the other way round, by type.
 */
#include "runtime/expr/descend.h"

namespace rt {

Value Descend(const Value& value) {
  switch (value.type()) {
    case Value::Type::Text: {
      std::string result(value.text());
      // Byte 65 becomes 191 and 66 becomes 190; byte 0 stays 0.
      for (char& c : result) c = static_cast<char>(-static_cast<unsigned char>(c));
      return result;
    }
    case Value::Type::Number: return Value::number(-value.num(), value.decimals());
    case Value::Type::Date: return Value(-static_cast<int64_t>(value.date().dayNumber()));
    case Value::Type::Logical: return !value.logical();
    default: return {};
  }
}

}  // namespace rt
