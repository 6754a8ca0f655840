#pragma once
// The system's refusal of the quit's descriptor, for a test of the fallbacks
// (rt::TestRefusesQuitWake). The descriptor is made once a process, at the
// first ClearQuitRequest: a test that refuses one runs in a process of its
// own (CTest runs each test so) and refuses it before that.

#include <initializer_list>
#include <optional>

#include "runtime/core/thread.h"

namespace rt::testing {

// From now on the system refuses a quit descriptor of each kind in `kinds`.
void RefuseQuitWakes(std::initializer_list<QuitWakeKind> kinds);

// The kind QuitRequestDescriptor() is, as the system says; empty for -1.
std::optional<QuitWakeKind> QuitWakeKindMade();

}  // namespace rt::testing
