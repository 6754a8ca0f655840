#pragma once
// The runtime functions expressions may call by name.

#include <string_view>

#include "runtime/expr/node.h"

namespace rt::expr {

// The built-in function `name` (without regard to case); null when none.
// IIf is no entry here: the parser builds it, since it evaluates only one branch.
const Builtin* FindBuiltin(std::string_view name);

}  // namespace rt::expr
