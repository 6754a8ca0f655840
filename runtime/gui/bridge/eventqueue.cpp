#include "runtime/gui/bridge/eventqueue.h"

#include <algorithm>
#include <map>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/object.h"

namespace rt::gui {
namespace {

std::mutex gQueuesMutex;
std::vector<std::weak_ptr<EventQueue>>& allQueues() {
  static std::vector<std::weak_ptr<EventQueue>> queues;
  return queues;
}

thread_local QueuePtr tQueue;
thread_local std::map<int, Value> tEventBlocks;  // SetAppEvent's table

}  // namespace

void EventQueue::post(Event event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  arrived_.notify_one();
}

std::optional<Event> EventQueue::take(std::optional<std::chrono::milliseconds> wait) {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return !events_.empty(); };
  if (!wait) {
    arrived_.wait(lock, ready);
  } else if (!arrived_.wait_for(lock, *wait, ready)) {
    return std::nullopt;
  }
  Event event = std::move(events_.front());
  events_.pop_front();
  return event;
}

int EventQueue::peek() const {
  std::lock_guard lock(mutex_);
  return events_.empty() ? 0 : events_.front().number;
}

int EventQueue::peek(std::chrono::milliseconds wait) const {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, wait, [this] { return !events_.empty(); })) return 0;
  return events_.front().number;
}

void EventQueue::dropInput() {
  std::lock_guard lock(mutex_);
  std::erase_if(events_, [](const Event& e) { return e.input; });
}

void DropPendingInput() { ThisThreadQueue()->dropInput(); }

QueuePtr ThisThreadQueue() {
  if (!tQueue) {
    tQueue = std::make_shared<EventQueue>();
    std::lock_guard lock(gQueuesMutex);
    auto& queues = allQueues();
    std::erase_if(queues, [](const std::weak_ptr<EventQueue>& q) { return q.expired(); });
    queues.push_back(tQueue);
  }
  return tQueue;
}

void PostToAllQueues(const Event& event) {
  std::vector<QueuePtr> live;
  {
    std::lock_guard lock(gQueuesMutex);
    for (auto& weak : allQueues())
      if (auto queue = weak.lock()) live.push_back(std::move(queue));
  }
  for (auto& queue : live) queue->post(event);
}

}  // namespace rt::gui

namespace rt {

int AppEvent(Value& mp1, Value& mp2, Value& target, const Value& timeout) {
  std::optional<std::chrono::milliseconds> wait;
  if (timeout.isNumber())
    wait = std::chrono::milliseconds(static_cast<long long>(std::max(0.0, timeout.num()) * 10));
  std::optional<gui::Event> event = gui::ThisThreadQueue()->take(wait);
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
