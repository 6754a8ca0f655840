/*
 * Both public loops share one body, which alternates a fetch with a dispatch; they differ only in
 * whether the fetch counts as the main loop's.
 */
#include "runtime/gui/bridge/eventloop.h"

#include <optional>

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/window.h"

namespace rt {

void DispatchEvent(int event, const Value& mp1, const Value& mp2, const Value& target) {
  if (auto window = gui::AsWindow(target)) window->handleEvent(event, mp1, mp2);
}

namespace {

// `mainLoop`: the fetches are the main loop's; the dispatches never are.
bool DispatchUntil(const std::function<bool(int lastEvent)>& done, const Value& quiet, bool mainLoop) {
  int last = 0;
  while (!done(last)) {
    Value mp1, mp2, target;
    {
      // Gone before the dispatch: otherwise a loop inside a handler would fetch as the main loop
      // and take an ending close there.
      std::optional<gui::MainLoopFetch> fetch;
      if (mainLoop) fetch.emplace();
      last = AppEvent(mp1, mp2, target, quiet);
    }
    // 0 when the wait ran out or, outside the main loop, when an ending close waits.
    if (last == 0) return done(last);
    // A quit that `done` accepts is still dispatched, so `done` hears it twice.
    if (last == gui::event::kQuit && !mainLoop && !done(last)) {
      PostAppEvent(last, mp1, mp2, target);  // for the loops around this one
      return false;
    }
    DispatchEvent(last, mp1, mp2, target);
  }
  return true;
}

}  // namespace

bool DispatchEventsUntil(const std::function<bool(int lastEvent)>& done, const Value& quiet) {
  return DispatchUntil(done, quiet, false);
}

bool DispatchMainLoop(const std::function<bool(int lastEvent)>& done, const Value& quiet) {
  return DispatchUntil(done, quiet, true);
}

}  // namespace rt
