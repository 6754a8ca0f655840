#pragma once
// The dynamic value of the runtime: NIL, text, number, date, logical, array,
// code block or object. Texts are bytes (Windows-1252). Numbers carry the
// decimals they show when converted to text. Arrays, blocks and objects are
// shared references: copying a Value copies the reference.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/core/date.h"

namespace rt {

class Array;
class CodeBlock;
class Object;
using ArrayPtr = std::shared_ptr<Array>;
using BlockPtr = std::shared_ptr<CodeBlock>;
using ObjectPtr = std::shared_ptr<Object>;

// A number with the decimals it shows as text ("12.50" from an N(10,2) field).
struct Number {
  double value = 0;
  int decimals = 0;
};

class Value {
 public:
  enum class Type : uint8_t { Nil, Text, Number, Date, Logical, Array, Block, Object };

  Value() = default;  // NIL
  Value(std::nullptr_t) {}
  Value(const char* text) : v_(std::string(text)) {}
  Value(std::string text) : v_(std::move(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(bool logical) : v_(logical) {}
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  Value(I whole) : v_(Number{static_cast<double>(whole), 0}) {}
  // Decimals are those of the shortest decimal form of the double (at most 9).
  Value(double number);
  Value(Number number) : v_(number) {}
  Value(Date date) : v_(date) {}
  Value(ArrayPtr array) : v_(std::move(array)) {}
  Value(BlockPtr block) : v_(std::move(block)) {}
  template <class T>
    requires std::derived_from<T, Object>
  Value(std::shared_ptr<T> object) : v_(ObjectPtr(std::move(object))) {}

  static Value number(double value, int decimals) { return Value(Number{value, decimals}); }

  Type type() const { return static_cast<Type>(v_.index()); }
  // The runtime's type letter: U C N D L A B O.
  char typeLetter() const;

  bool isNil() const { return type() == Type::Nil; }
  bool isText() const { return type() == Type::Text; }
  bool isNumber() const { return type() == Type::Number; }
  bool isDate() const { return type() == Type::Date; }
  bool isLogical() const { return type() == Type::Logical; }
  bool isArray() const { return type() == Type::Array; }
  bool isBlock() const { return type() == Type::Block; }
  bool isObject() const { return type() == Type::Object; }

  // Typed access. REQUIRES: the value has that type.
  const std::string& text() const { return std::get<std::string>(v_); }
  std::string& text() { return std::get<std::string>(v_); }
  double num() const { return std::get<Number>(v_).value; }
  int decimals() const { return std::get<Number>(v_).decimals; }
  const Number& numberParts() const { return std::get<Number>(v_); }
  Date date() const { return std::get<Date>(v_); }
  bool logical() const { return std::get<bool>(v_); }
  const ArrayPtr& array() const { return std::get<ArrayPtr>(v_); }
  const BlockPtr& block() const { return std::get<BlockPtr>(v_); }
  const ObjectPtr& object() const { return std::get<ObjectPtr>(v_); }
  // The object as class T, or null when it is no object or of another class.
  template <class T>
  std::shared_ptr<T> as() const {
    return isObject() ? std::dynamic_pointer_cast<T>(object()) : nullptr;
  }

  // "NIL or a wrong type means the default", the library's parameter rule.
  std::string textOr(std::string_view fallback) const;
  double numOr(double fallback) const;
  int intOr(int fallback) const;  // cut toward zero, held within the range of int
  bool logicalOr(bool fallback) const;
  Date dateOr(Date fallback) const;

  // Same type and same contents; arrays, blocks and objects by identity.
  // Texts compare exactly. This is the runtime's "==".
  friend bool operator==(const Value& a, const Value& b);

 private:
  std::variant<std::monostate, std::string, Number, Date, bool, ArrayPtr, BlockPtr, ObjectPtr> v_;
};

using ValueList = std::vector<Value>;

// Empty(): NIL, a text of blanks only, 0, the empty date, false, an empty array.
bool Empty(const Value& v);

}  // namespace rt
