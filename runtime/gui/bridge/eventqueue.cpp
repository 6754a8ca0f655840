#include "runtime/gui/bridge/eventqueue.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"
#include "runtime/core/object.h"
#include "runtime/core/waitclock.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/bridge/router_qt.h"

namespace rt::gui {
namespace {

std::mutex gQueuesMutex;  // guards the two below
std::vector<std::weak_ptr<EventQueue>>& allQueues() {
  static std::vector<std::weak_ptr<EventQueue>> queues;
  return queues;
}
bool gQuitSent = false;  // new queues start with the quit event

// Closes that end the program, numbered as they are posted. Each thread
// sees the last one until it is over (its handler returned: the user
// stays) or the thread is back in its main loop after it. Only numbers that
// grow: however the posting, the taking and the end of a close interleave,
// nothing is left set that no close waits for.
std::atomic<long> gClosesPosted{0};  // the number of the last close posted
std::atomic<long> gClosesTaken{0};   // ... of the last one a main loop took
std::atomic<long> gClosesOver{0};    // ... of the last one whose handler returned

void RaiseTo(std::atomic<long>& counter, long value) {
  for (long now = counter; now < value && !counter.compare_exchange_weak(now, value);) {
  }
}

Event quitEvent() { return {event::kQuit, Value(), Value(), Value()}; }

thread_local QueuePtr tQueue;
thread_local std::map<int, Value> tEventBlocks;  // SetAppEvent's table
thread_local bool tMainLoopFetch = false;  // a MainLoopFetch lives

// Every queue that lives, for a word to all of them.
std::vector<QueuePtr> LiveQueues() {
  std::vector<QueuePtr> live;
  std::lock_guard lock(gQueuesMutex);
  for (auto& weak : allQueues())
    if (auto queue = weak.lock()) live.push_back(std::move(queue));
  return live;
}

}  // namespace

namespace {

bool IsFocusNews(const Event& event) {
  return event.number == event::kSetInputFocus || event.number == event::kKillInputFocus;
}

// The first typed key in `events`, or the end.
template <class Events>
auto FirstTypedKey(Events& events) {
  return std::find_if(events.begin(), events.end(), [](const Event& e) { return e.typed != nullptr; });
}

// The first input event in `events`, or the end.
template <class Events>
auto FirstInput(Events& events) {
  return std::find_if(events.begin(), events.end(), [](const Event& e) { return e.input; });
}

}  // namespace

void EventQueue::post(Event event) {
  const bool quit = event.number == event::kQuit;
  if (quit) ++quitsWaiting_;  // before the owner can take it
  {
    std::lock_guard lock(mutex_);
    event.answer = tQueue.get() == this && answering_ && !event.input;
    events_.insert(event.answer ? FirstInput(events_) : events_.end(), std::move(event));
  }
  arrived_.notify_one();
  if (quit) endReached();
}

void EventQueue::postFocusNews(Event news) {
  {
    std::lock_guard lock(mutex_);
    events_.insert(FirstTypedKey(events_), std::move(news));
  }
  arrived_.notify_one();
}

bool EventQueue::focusNewsWaiting() const {
  std::lock_guard lock(mutex_);
  return std::any_of(events_.begin(), FirstTypedKey(events_), IsFocusNews);
}

void EventQueue::putBehindFocusNews(Event key) {
  {
    std::lock_guard lock(mutex_);
    auto firstTyped = FirstTypedKey(events_);
    auto lastNews = std::find_if(std::make_reverse_iterator(firstTyped), events_.rend(), IsFocusNews);
    events_.insert(lastNews.base(), std::move(key));
  }
  arrived_.notify_one();
}

bool EventQueue::endWaiting() const { return quitsWaiting_ > 0 || closeWaits(); }

bool EventQueue::closeWaits() const {
  const long last = gClosesPosted;
  return endingClosesQueued_ > 0 || (last > closesPassed_ && last > gClosesOver);
}

bool EventQueue::endHidesEvents() const { return !tMainLoopFetch && closeWaits(); }

std::optional<int> EventQueue::postEndingClose(Value target) {
  int takenBefore = 0;
  long close = 0;
  {
    std::lock_guard lock(mutex_);
    if (runningEndingClose_ || endingClosesQueued_ > 0) return std::nullopt;
    takenBefore = endingClosesTaken_;
    close = closeNumber_ = ++gClosesPosted;  // with the event: no loop takes it unnumbered
    events_.push_back({.number = event::kClose, .target = std::move(target), .endsProgram = true});
    ++endingClosesQueued_;
  }
  endReachedEverywhere(close);
  return takenBefore;
}

EventQueue::NumberedWork EventQueue::windingDownWork() const {
  std::lock_guard lock(mutex_);
  if (windingWork_.empty()) return {0, {.threads = {ownerThread_}}};
  return {windingWork_.back().first, windingWork_.back().second};
}

void EventQueue::stopWindingDownWork(int number) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, work] : windingWork_) {
    if (id != number || !work.stop) continue;
    StopWaitingForLocksAtTheEnd(work.threads);  // should the program end, those waits hold it no longer
    work.stop();
  }
}

int EventQueue::watchEnd(std::function<void()> cancel) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    id = ++lastId_;
    endWatches_.emplace_back(id, cancel);
  }
  if (endWaiting()) cancel();
  return id;
}

void EventQueue::dropEndWatch(int id) {
  std::lock_guard lock(mutex_);
  std::erase_if(endWatches_, [id](const auto& watch) { return watch.first == id; });
}

void EventQueue::endReached() {
  std::vector<std::function<void()>> watches;
  {
    // Taken before the wake-up: a fetch between its look and its wait gets it.
    std::lock_guard lock(mutex_);
    for (const auto& watch : endWatches_) watches.push_back(watch.second);
  }
  arrived_.notify_all();
  for (const auto& cancel : watches) cancel();
}

void EventQueue::endReachedEverywhere(long close) {
  for (auto& queue : LiveQueues()) {
    if (gClosesOver >= close) return;  // the user stayed meanwhile: no wait is to end for it
    queue->endReached();
  }
}

std::optional<Event> EventQueue::take(std::optional<std::chrono::milliseconds> wait) {
  auto deadline = waitclock::Now() + wait.value_or(std::chrono::milliseconds(0));
  std::unique_lock lock(mutex_);
  if (tMainLoopFetch && runningEndingClose_) {
    // The close it ran last has returned: the user stays in the program.
    runningEndingClose_ = false;
    RaiseTo(gClosesOver, closeNumber_);
  }
  for (;;) {
    releaseKept(lock);
    // Back in its main loop: the close has ended what it had to here.
    if (tMainLoopFetch) closesPassed_ = gClosesPosted.load();
    if (endHidesEvents()) return std::nullopt;
    if (!events_.empty()) break;
    if (!wait) {
      arrived_.wait(lock);
    } else if (!waitclock::WaitUntil(arrived_, lock, deadline) && events_.empty() && kept_.empty()) {
      return std::nullopt;
    }
  }
  Event event = std::move(events_.front());
  events_.pop_front();
  if (event.number == event::kQuit) --quitsWaiting_;
  if (event.endsProgram) {
    --endingClosesQueued_;
    ++endingClosesTaken_;
    runningEndingClose_ = true;
    RaiseTo(gClosesTaken, closeNumber_);
  }
  answering_ = event.input || event.answer;
  return event;
}

void EventQueue::keep(std::shared_ptr<const void> ref) {
  {
    std::lock_guard lock(mutex_);
    kept_.push_back(std::move(ref));
  }
  arrived_.notify_one();
}

int EventQueue::peek() { return peek(std::chrono::milliseconds(0)); }

int EventQueue::peek(std::chrono::milliseconds wait) {
  auto deadline = waitclock::Now() + wait;
  std::unique_lock lock(mutex_);
  for (;;) {
    releaseKept(lock);
    if (endHidesEvents()) return 0;
    if (!events_.empty()) return events_.front().number;
    if (!waitclock::WaitUntil(arrived_, lock, deadline) && events_.empty() && kept_.empty()) return 0;
  }
}

void EventQueue::dropInput() {
  std::lock_guard lock(mutex_);
  std::erase_if(events_, [this](const Event& e) {
    if (e.input && e.typed) --typedAhead;
    return e.input;
  });
}

void DropPendingInput() { ThisThreadQueue()->dropInput(); }

MainLoopFetch::MainLoopFetch() { tMainLoopFetch = true; }
MainLoopFetch::~MainLoopFetch() { tMainLoopFetch = false; }

void EventQueue::releaseKept(std::unique_lock<std::mutex>& lock) {
  while (!kept_.empty()) {
    std::vector<std::shared_ptr<const void>> releasing;
    releasing.swap(kept_);
    lock.unlock();
    releasing.clear();
    lock.lock();
  }
}

QueuePtr ThisThreadQueue() {
  if (!tQueue) {
    tQueue = std::make_shared<EventQueue>();
    tQueue->ownerThread_ = ThreadId();
    std::lock_guard lock(gQueuesMutex);
    auto& queues = allQueues();
    std::erase_if(queues, [](const std::weak_ptr<EventQueue>& q) { return q.expired(); });
    queues.push_back(tQueue);
    // A close a main loop has not taken yet reaches it; the threads a
    // close's handler starts (the news kept for a user who stays) show their boxes.
    tQueue->closesPassed_ = gClosesTaken.load();
    if (gQuitSent) tQueue->post(quitEvent());
  }
  return tQueue;
}

void ReleaseInOwnerThread(const EventOwner* owner, std::shared_ptr<const void> ref) {
  QueuePtr queue = owner ? owner->ownerQueue() : nullptr;
  if (queue && queue != tQueue) queue->keep(std::move(ref));
}

void PostQuitToEveryThread() {
  std::vector<QueuePtr> live;
  {
    std::lock_guard lock(gQueuesMutex);
    if (gQuitSent) return;
    gQuitSent = true;
    for (auto& weak : allQueues())
      if (auto queue = weak.lock()) live.push_back(std::move(queue));
  }
  for (auto& queue : live) queue->post(quitEvent());
}

namespace {
std::atomic<int> gEndingCloseBoundsPassed{0};
}  // namespace

int EndingCloseBoundsPassed() { return gEndingCloseBoundsPassed; }
void CountEndingCloseBoundPassed() { ++gEndingCloseBoundsPassed; }

void ForgetQuitEvent() {
  std::lock_guard lock(gQueuesMutex);
  gQuitSent = false;
}

}  // namespace rt::gui

namespace rt {

int AppEvent(Value& mp1, Value& mp2, Value& target, const Value& timeout) {
  std::optional<std::chrono::milliseconds> wait;
  if (timeout.isNumber())
    wait = std::chrono::milliseconds(static_cast<long long>(std::max(0.0, timeout.num()) * 10));
  const auto deadline = waitclock::Now() + wait.value_or(std::chrono::milliseconds(0));
  gui::QueuePtr queue = gui::ThisThreadQueue();
  std::optional<gui::Event> event;
  // A typed key that its native control takes is no event for the program.
  while ((event = queue->take(wait)) && event->typed && !gui::DeliverTypedKey(*event)) {
    if (wait) wait = std::max(std::chrono::milliseconds(0),
                              std::chrono::duration_cast<std::chrono::milliseconds>(deadline - waitclock::Now()));
  }
  if (!event) {
    mp1 = mp2 = target = Value();
    return gui::event::kNone;
  }
  mp1 = std::move(event->mp1);
  mp2 = std::move(event->mp2);
  target = std::move(event->target);
  return event->number;
}

int NextAppEvent() { return gui::ThisThreadQueue()->peek(); }

bool QuitPending() { return gui::ThisThreadQueue()->endWaiting(); }

WindingDown::WindingDown() { ++gui::ThisThreadQueue()->windingDown_; }

WindingDown::WindingDown(WindingDownWork work) {
  gui::EventQueue& queue = *gui::ThisThreadQueue();
  work.threads.push_back(ThreadId());
  {
    std::lock_guard lock(queue.mutex_);
    work_ = ++queue.lastId_;
    queue.windingWork_.emplace_back(work_, std::move(work));
  }
  ++queue.windingDown_;
}

WindingDown::~WindingDown() {
  gui::EventQueue& queue = *gui::ThisThreadQueue();
  ++queue.windingDownsEnded_;  // before the scope goes: a bound that sees neither is none's
  --queue.windingDown_;
  std::lock_guard lock(queue.mutex_);
  std::erase_if(queue.windingWork_, [this](const auto& entry) { return entry.first == work_; });
}

int NextAppEvent(double timeout) {
  return gui::ThisThreadQueue()->peek(std::chrono::milliseconds(static_cast<long long>(std::max(0.0, timeout) * 10)));
}

bool PostAppEvent(int event, const Value& mp1, const Value& mp2, const Value& target) {
  gui::QueuePtr queue;
  if (auto* owner = target.isObject() ? dynamic_cast<const gui::EventOwner*>(target.object().get())
                                      : nullptr) {
    queue = owner->ownerQueue();
    if (!queue) return false;
  } else {
    queue = gui::ThisThreadQueue();
  }
  queue->post({event, mp1, mp2, target});
  return true;
}

Value SetAppEvent(int event) {
  auto found = gui::tEventBlocks.find(event);
  return found == gui::tEventBlocks.end() ? Value() : found->second;
}

Value SetAppEvent(int event, const Value& block) {
  Value old = SetAppEvent(event);
  if (block.isNil())
    gui::tEventBlocks.erase(event);
  else
    gui::tEventBlocks[event] = block;
  return old;
}

}  // namespace rt
