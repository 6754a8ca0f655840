#pragma once
// One event queue per runtime thread, and the functions program code uses on
// it. Posting is safe from any thread, the Qt thread included; fetching only
// reads the running thread's own queue. Events are FIFO.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "runtime/core/value.h"
#include "runtime/gui/bridge/events.h"

namespace rt::gui {

struct Event {
  int number = 0;
  Value mp1;
  Value mp2;
  Value target;  // the object the event is for, or NIL
  bool input = false;  // the user's own keyboard or mouse input, as the Qt thread saw it
};

class EventQueue {
 public:
  EventQueue() = default;
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  void post(Event event);
  // Removes and returns the oldest event, waiting at most `wait` (none: wait
  // for ever, zero: do not wait). Empty when nothing came in time.
  std::optional<Event> take(std::optional<std::chrono::milliseconds> wait);
  // The number of the oldest event without removing it, 0 when empty.
  int peek() const;
  // The same, waiting at most `wait` for an event to come; 0 when none came.
  int peek(std::chrono::milliseconds wait) const;
  // Removes every pending input event (keys, mouse, activations by a click),
  // keeping the other events in their order.
  void dropInput();

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::deque<Event> events_;
};

using QueuePtr = std::shared_ptr<EventQueue>;

// Implemented by objects that belong to a runtime thread: events posted to
// them go to that thread's queue.
class EventOwner {
 public:
  virtual ~EventOwner() = default;
  // The owning thread's queue; null once that thread has ended.
  virtual QueuePtr ownerQueue() const = 0;
};

// The running thread's queue, made on first use and dropped when the thread ends.
QueuePtr ThisThreadQueue();

// Drops the keyboard and mouse input waiting in the running thread's queue
// (type-ahead, repeated clicks); events the program posted stay, keys among
// them.
void DropPendingInput();

// Posts to every runtime thread's queue (the quit event).
void PostToAllQueues(const Event& event);

}  // namespace rt

namespace rt {

// Fetches the next event of the running thread: returns its number and fills
// mp1, mp2 and the target object. `timeout` in 1/100 s: NIL or absent waits
// for ever, 0 does not wait; 0 is returned when no event came.
int AppEvent(Value& mp1, Value& mp2, Value& target, const Value& timeout = Value());

// The number of the next pending event of the running thread without removing it; 0 when none.
int NextAppEvent();
// The same, waiting at most `timeout` (1/100 s) for an event to come; the
// event stays in the queue.
int NextAppEvent(double timeout);

// Posts (event, mp1, mp2) for `target` to the queue of the thread that owns the
// target (a Gui object), or to the running thread's queue when the target owns
// none. Safe from any thread. Returns false when that thread is gone.
bool PostAppEvent(int event, const Value& mp1 = Value(), const Value& mp2 = Value(),
                  const Value& target = Value());

// The block registered for `event` in the running thread, or NIL; with a
// second argument it registers that block (NIL removes it) and returns the old
// one. The program's key reader evaluates a registered block instead of
// handing the event to its window; DispatchEvent does not look here.
Value SetAppEvent(int event);
Value SetAppEvent(int event, const Value& block);

}  // namespace rt
