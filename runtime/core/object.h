#pragma once
// Base of every runtime and library object that a Value can hold.

#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

class Object : public std::enable_shared_from_this<Object> {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  // The class name as the program knows it ("kpcDlg", "Error").
  virtual std::string className() const = 0;
  // Whether the object understands the named method (compared without regard to case).
  virtual bool hasMethod(std::string_view /*name*/) const { return false; }

  Value cargo;  // free slot for the program's own data
};

}  // namespace rt
