#pragma once
// Memory variables as expressions see them: a name that is no field of the
// scope is looked up here.

#include <optional>
#include <string_view>

#include "runtime/core/value.h"

namespace rt::expr {

// The value of the memory variable `name` (without regard to case); none when
// no such variable exists.
std::optional<Value> FindVariable(std::string_view name);

}  // namespace rt::expr
