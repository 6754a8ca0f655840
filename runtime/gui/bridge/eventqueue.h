#pragma once
// One event queue per runtime thread, and the functions program code uses on
// it. Posting is safe from any thread, the Qt thread included; fetching only
// reads the running thread's own queue. Events are FIFO.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/gui/bridge/events.h"

#include "runtime/gui/bridge/quitpending.h"

namespace rt::gui {

// A key the user typed, as the Qt thread saw it (see DeliverTypedKey).
struct TypedKey;

struct Event {
  int number = 0;
  Value mp1;
  Value mp2;
  Value target;  // the object the event is for, or NIL
  bool input = false;  // the user's own keyboard or mouse input, as the Qt thread saw it
  // Set for keys the user typed: they go to the control that has the focus
  // when the program takes them, not to `target`, the one that had it then.
  std::shared_ptr<const TypedKey> typed;
  // The close of a window whose close ends the program (postEndingClose).
  bool endsProgram = false;
  // Posted by its own thread as part of what it did about input (see post).
  bool answer = false;
};

class EventQueue {
 public:
  EventQueue() = default;
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // Appends `event`; any thread. What the owning thread posts while it
  // answers input (the event it took last is input or such an answer) is
  // part of that answer: it goes ahead of the input waiting behind, which
  // came after, as it would had the user typed slowly.
  void post(Event event);
  // News of a focus move (kSetInputFocus, kKillInputFocus) goes ahead of
  // the keys the user typed that wait in the queue: a typed key goes to the
  // control with the focus when the program takes it, and that control
  // hears that it has the focus first. Any thread.
  void postFocusNews(Event news);
  // Whether such news waits ahead of the typed keys. Any thread.
  bool focusNewsWaiting() const;
  // Puts the typed key `key`, just taken, back right behind that news.
  // Owning thread only.
  void putBehindFocusNews(Event key);
  // Removes and returns the oldest event, waiting at most `wait` (none: wait
  // for ever, zero: do not wait). Empty when nothing came in time, and at
  // once, for any fetch but a main loop's (MainLoopFetch), while a close
  // that ends the program waits for the thread (postEndingClose). Releases
  // the references kept for this thread meanwhile. Owning thread only.
  std::optional<Event> take(std::optional<std::chrono::milliseconds> wait);
  // The number of the oldest event without removing it, 0 when empty.
  // Releases the references kept for this thread too. Owning thread only.
  int peek();
  // The same, waiting at most `wait` for an event to come; 0 when none came.
  int peek(std::chrono::milliseconds wait);
  // Removes every pending input event (keys, mouse, activations by a click),
  // keeping the other events in their order. Owning thread only.
  void dropInput();

  // Keeps `ref` until the owning thread next looks at its queue (or ends),
  // so that the object goes in that thread. Any thread.
  void keep(std::shared_ptr<const void> ref);

  // Keys typed for this thread that the program has not taken yet: while
  // there are any, later keys queue behind them. Counted up by the Qt thread.
  std::atomic<int> typedAhead{0};

  // Whether the program's end has reached this thread (QuitPending): a quit
  // event waits in its queue, or a close that ends the program waits in
  // its queue, or came since the thread was last back in its main loop and
  // its handler has not returned. Any thread.
  bool endWaiting() const;

  // Posts the close of `target`, a window whose close ends the program, for
  // the owner's main loop (DispatchMainLoop), which runs the window's close
  // (the program's questions, then its end). The end then waits for every
  // thread until it is back in its main loop (the owner until its main loop
  // takes the close): the thread's other fetches see no event and every wait
  // ends as cancelled (QuitPending), so that the owner gets back to its main
  // loop and no box of any thread hides the close's own questions.
  // A wait that takes no events ends on it through its end watch (watchEnd).
  // While such a close waits, or the owner runs one, a new one is dropped:
  // none then (the questions of the one before are the user's to answer);
  // else how many such closes the main loop had taken before this one was
  // posted (endingClosesTaken), counted with the post, so that the owner
  // cannot take this one first. Any thread.
  std::optional<int> postEndingClose(Value target);
  // How many closes that end the program the main loop has taken: while the
  // count stays, the close posted last still waits for it. Any thread.
  int endingClosesTaken() const { return endingClosesTaken_; }
  // Whether the owning thread has stopped its work for the program's end
  // and winds it down on its way back to its main loop (rt::WindingDown).
  // Any thread.
  bool windingDown() const { return windingDown_ > 0; }
  // How many rt::WindingDown scopes of the owning thread have ended: work
  // wound down since a count was read gives the thread its way back to its
  // main loop (a window destroyed, its caller returning). Any thread.
  int windingDownsEnded() const { return windingDownsEnded_; }
  // What the owning thread winds down now, numbered: the innermost
  // rt::WindingDown that says; number 0, its `what` empty, when none says.
  // Its threads hold the owning thread. Any thread.
  struct NumberedWork {
    int number = 0;
    WindingDownWork work;
  };
  NumberedWork windingDownWork() const;
  // Cuts the work numbered `number` (windingDownWork) while it still winds
  // down, and stops waiting for the lock waits of its threads in flight
  // (StopWaitingForLocksAtTheEnd); else nothing: a stop given for work that
  // has ended since reaches no work or wait after it. The work's stop runs
  // under the queue's lock, so that the work cannot end meanwhile. Any thread.
  void stopWindingDownWork(int number);

  // Calls `cancel` once the program's end reaches this thread (endWaiting),
  // at once when it has: it ends a wait that takes no event (a box of the Qt
  // thread's). The id to drop it with. Any thread; `cancel` runs in the
  // thread that brings the end, with no lock held.
  int watchEnd(std::function<void()> cancel);
  void dropEndWatch(int id);

 private:
  friend class rt::WindingDown;  // counts windingDown_ in the owning thread
  friend std::shared_ptr<EventQueue> ThisThreadQueue();  // a queue made while a close waits starts reached

  int ownerThread_ = 0;  // the owning thread's ThreadId
  std::atomic<int> quitsWaiting_{0};  // quit events posted and not yet taken
  std::atomic<int> windingDown_{0};  // rt::WindingDown scopes of the owning thread that live
  std::atomic<int> windingDownsEnded_{0};  // ... that have ended
  bool answering_ = false;  // owning thread only: the event it took last is input or an answer
  mutable std::mutex mutex_;
  bool runningEndingClose_ = false;  // guarded by mutex_: its main loop dispatched such a close last
  long closeNumber_ = 0;  // guarded by mutex_: the close queued or run last (numbered as posted)
  std::atomic<int> endingClosesQueued_{0};  // closes that end the program in events_
  std::atomic<int> endingClosesTaken_{0};  // by the main loop
  // Closes that end the program, up to this number, no longer reach the
  // thread: it was back in its main loop after them, or was made after a
  // main loop took them.
  std::atomic<long> closesPassed_{0};
  int lastId_ = 0;  // guarded by mutex_: numbers the end watches and the work winding down
  std::vector<std::pair<int, WindingDownWork>> windingWork_;  // guarded by mutex_: said by rt::WindingDown, innermost last
  std::vector<std::pair<int, std::function<void()>>> endWatches_;  // guarded by mutex_
  std::condition_variable arrived_;  // an event or a kept reference came
  std::deque<Event> events_;
  std::vector<std::shared_ptr<const void>> kept_;

  // Drops the kept references with `lock` released meanwhile: their
  // destructors may post events here.
  void releaseKept(std::unique_lock<std::mutex>& lock);
  // Whether a close that ends the program waits for this thread: queued
  // here, or come since the thread was last back in its main loop and not
  // over.
  bool closeWaits() const;
  // Whether a fetch of the running thread sees no event: it is not a main
  // loop's and a close waits.
  bool endHidesEvents() const;
  // Wakes the fetches waiting and calls the end watches: the end reached
  // this thread. No lock held.
  void endReached();

  // endReached() for every queue: the close numbered `close` reached them
  // all. Stops once that close is over.
  static void endReachedEverywhere(long close);
};

using QueuePtr = std::shared_ptr<EventQueue>;

// How long a close that ends the program may wait for its thread's main
// loop before it becomes the program's end request (RequestQuit), unless
// the thread winds its work down for it (rt::WindingDown): the backstop for
// a thread that never reaches a point where it can stop (an outside call
// that hangs, a loop that asks again and again).
inline constexpr std::chrono::milliseconds kEndingCloseBound{3000};
// How many times the bound has passed on a close that ends the program,
// whatever it then found (the close taken, its thread winding down): a
// test waits for it. Counted by the Qt thread.
int EndingCloseBoundsPassed();
void CountEndingCloseBoundPassed();

// Marks the running thread's fetches, while it lives, as its main loop's:
// they alone take the close that ends the program, or anything else while
// it waits (EventQueue::postEndingClose). The main loop makes one around each fetch,
// never around a dispatch: the loops of the handlers it runs are not its.
class MainLoopFetch {
 public:
  MainLoopFetch();
  ~MainLoopFetch();
  MainLoopFetch(const MainLoopFetch&) = delete;
  MainLoopFetch& operator=(const MainLoopFetch&) = delete;
};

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

// Releases `ref` in the thread of `owner`'s queue when called elsewhere and
// that thread is still there; else here, at once.
void ReleaseInOwnerThread(const EventOwner* owner, std::shared_ptr<const void> ref);

// A strong reference to `weak`'s object for the Qt thread, null when it is
// gone. Should it turn out to be the last one, the object is destroyed in its
// owning thread, so that no destructor of a program object (which may wait,
// as a timer's does) ever runs in the Qt thread.
template <class T>
std::shared_ptr<T> HoldOnQt(const std::weak_ptr<T>& weak) {
  std::shared_ptr<T> strong = weak.lock();
  if (!strong) return nullptr;
  T* object = strong.get();
  const auto* owner = dynamic_cast<const EventOwner*>(object);
  return std::shared_ptr<T>(object, [strong = std::move(strong), owner](T*) mutable {
    ReleaseInOwnerThread(owner, std::move(strong));
  });
}

// Posts the quit event to every runtime thread's queue, and to every queue
// made from now on, so that a thread that makes its queue later hears it too.
void PostQuitToEveryThread();
// Stops posting the quit event to new queues: a new run of the program in the
// same process starts. REQUIRES: no runtime thread is running.
void ForgetQuitEvent();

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
