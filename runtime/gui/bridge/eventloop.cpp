#include "runtime/gui/bridge/eventloop.h"

#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/window.h"

namespace rt {

void DispatchEvent(int event, const Value& mp1, const Value& mp2, const Value& target) {
  if (auto window = gui::AsWindow(target)) window->handleEvent(event, mp1, mp2);
}

bool DispatchEventsUntil(const std::function<bool(int lastEvent)>& done, const Value& quiet) {
  int last = 0;
  while (!done(last)) {
    Value mp1, mp2, target;
    last = AppEvent(mp1, mp2, target, quiet);
    if (last == 0) return done(last);
    DispatchEvent(last, mp1, mp2, target);
  }
  return true;
}

}  // namespace rt
