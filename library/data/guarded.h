#pragma once
// A guarded section: code that must not stop on a runtime error runs under an
// error block that breaks out of it without a message. The block in force
// before is in force again on every way out.

#include <functional>

#include "runtime/core/error.h"

namespace data {

// Runs `body`; false when a runtime error (or a Break) left it early. The
// error that left it, if one did, goes to *failure when given.
bool RunGuarded(const std::function<void()>& body, rt::ErrorPtr* failure = nullptr);

}  // namespace data
