#pragma once
// Runtime threads. Every runtime thread has its own work areas, event queue,
// error block and call stack; a thread started here inherits its creator's
// error block.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/core/value.h"

namespace rt {

// Number of the running runtime thread: 1 for the first, counting up in start order.
int ThreadId();

// Sets the error block of the running thread without returning the old one
// (used when a thread starts).
void InheritErrorBlock(const Value& block);

// Hooks run in every runtime thread as it ends (close its work areas, drop its queue).
void AtThreadExit(std::function<void()> hook);
// Runs the thread-exit hooks for the running thread. Thread does this itself;
// the first runtime thread calls it once when the program ends.
void RunThreadExitHooks();

}  // namespace rt
