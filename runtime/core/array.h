#pragma once
// Arrays of values with reference semantics: a Value holding an array holds a
// shared pointer, so a callee that changes the array changes the caller's.
// Positions at this API are 1-based, as the program's code counts them.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

#include "runtime/core/value.h"

namespace rt {

class Array {
 public:
  Array() = default;
  explicit Array(std::size_t size) : items(size) {}
  Array(std::initializer_list<Value> values) : items(values) {}
  explicit Array(std::vector<Value> values) : items(std::move(values)) {}
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;

  std::size_t size() const { return items.size(); }
  bool empty() const { return items.empty(); }
  // 1-based element. REQUIRES: 1 <= n <= size().
  Value& at(std::size_t n) { return items.at(n - 1); }
  const Value& at(std::size_t n) const { return items.at(n - 1); }
  // 1-based element, or NIL when n is out of range.
  Value get(std::size_t n) const { return n >= 1 && n <= items.size() ? items[n - 1] : Value(); }

  std::vector<Value> items;
};

inline ArrayPtr NewArray(std::initializer_list<Value> values = {}) {
  return std::make_shared<Array>(values);
}
inline ArrayPtr NewArray(std::vector<Value> values) {
  return std::make_shared<Array>(std::move(values));
}
inline ArrayPtr NewArraySized(std::size_t size) { return std::make_shared<Array>(size); }

}  // namespace rt
