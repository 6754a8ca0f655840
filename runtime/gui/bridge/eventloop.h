#pragma once
// The loop every runtime thread runs: fetch an event of its own queue and
// hand it to the window it is for. Program code writes its loops with these
// (the main loop until the quit event, a window's loop until its close
// event); the table SetAppEvent fills is not consulted here, only by the
// program's own key reader, which asks SetAppEvent(event) itself.

#include <functional>

#include "runtime/core/value.h"

namespace rt {

// Hands an event fetched with AppEvent to its target's handleEvent; an
// event whose target is no window is dropped.
void DispatchEvent(int event, const Value& mp1, const Value& mp2, const Value& target);

// Fetches and dispatches the running thread's events until `done`, asked
// before each fetch with the number of the last event dispatched (0 before
// the first), holds. `quiet` in 1/100 s: give up when no event came for that
// long (NIL: wait for ever). The program's end (QuitPending) ends it too,
// left to the thread's main loop: a quit that `done` does not take is put
// back. Returns whether `done` held.
bool DispatchEventsUntil(const std::function<bool(int lastEvent)>& done, const Value& quiet = Value());

// The thread's main loop: DispatchEventsUntil, whose fetches alone take the
// close of a window whose close ends the program
// (gui::EventQueue::postEndingClose), so that the close's handler runs
// outside any other, and the quit.
bool DispatchMainLoop(const std::function<bool(int lastEvent)>& done, const Value& quiet = Value());

}  // namespace rt
