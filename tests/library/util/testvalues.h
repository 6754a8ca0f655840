#pragma once
// Values the utility tests share.

#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/object.h"

namespace utiltest {

// An object: a value that no array-file format can hold.
struct Thing : rt::Object {
  std::string className() const override { return "Thing"; }
};

// The elements of an array of texts.
inline std::vector<std::string> texts(const rt::ArrayPtr& array) {
  std::vector<std::string> out;
  for (const rt::Value& v : array->items) out.push_back(v.text());
  return out;
}

}  // namespace utiltest
