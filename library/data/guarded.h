#pragma once
// A guarded section: code that must not stop on a runtime error runs under an
// error block that breaks out of it without a message. The block in force
// before is in force again on every way out.

#include <functional>

namespace data {

// Runs `body`; false when a runtime error (or a Break) left it early.
bool RunGuarded(const std::function<void()>& body);

}  // namespace data
