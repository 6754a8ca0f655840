#include "runtime/expr/variables.h"

namespace rt::expr {

// Memory variables are not kept by the runtime yet: every name is unknown.
std::optional<Value> FindVariable(std::string_view) { return std::nullopt; }

}  // namespace rt::expr
