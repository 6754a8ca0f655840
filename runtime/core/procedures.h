#pragma once
// Procedures the program starts by name (threads, report bodies, menu actions),
// looked up without regard to case.

#include <functional>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

using Procedure = std::function<Value(ValueList& args)>;

// Registers or replaces the procedure under `name`.
void RegisterProcedure(std::string_view name, Procedure procedure);
// The procedure registered under `name`, compared without regard to case; null
// when none. The pointer stays valid for the program's life, also after the
// name is registered again.
const Procedure* FindProcedure(std::string_view name);
bool IsProcedure(std::string_view name);

}  // namespace rt
