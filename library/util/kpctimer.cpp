#include "library/util/kpctimer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/core/codeblock.h"

namespace {

// The first run after (re)arming only sets the armed flag (cargo1); later runs
// evaluate `action` without arguments. The timer arrives as the block's argument,
// so the block does not keep its own timer alive.
rt::Value armedAction(rt::Value action) {
  return rt::NewBlock([action = std::move(action)](rt::ValueList& args) -> rt::Value {
    auto timer = args.empty() ? nullptr : args[0].as<kpcTimer>();
    if (!timer) return {};
    rt::Value armed = timer->cargo1();
    if (armed.isLogical() && armed.logical())
      rt::Eval(action);
    else
      timer->cargo1(true);
    return {};
  });
}

int hundredths(double seconds) {
  double clamped = std::clamp(seconds * 100, 1.0, static_cast<double>(std::numeric_limits<int>::max()));
  return static_cast<int>(std::lround(clamped));
}

}  // namespace

std::shared_ptr<kpcTimer> kpcTimer::New() { return std::shared_ptr<kpcTimer>(new kpcTimer()); }

kpcTimer::~kpcTimer() { thread_.stop(); }

rt::Value kpcTimer::get(const rt::Value& member) const {
  std::lock_guard lock(mutex_);
  return member;
}

void kpcTimer::set(rt::Value& member, rt::Value value) {
  rt::Value old;  // released outside the lock: it may hold the last reference to a block
  std::lock_guard lock(mutex_);
  old = std::exchange(member, std::move(value));
}

rt::Value kpcTimer::bAction() const { return get(bAction_); }
void kpcTimer::bAction(rt::Value value) { set(bAction_, std::move(value)); }
rt::Value kpcTimer::stop() const { return get(stop_); }
void kpcTimer::stop(rt::Value value) { set(stop_, std::move(value)); }
rt::Value kpcTimer::cargo1() const { return get(cargo1_); }
void kpcTimer::cargo1(rt::Value value) { set(cargo1_, std::move(value)); }
rt::Value kpcTimer::cargo2() const { return get(cargo2_); }
void kpcTimer::cargo2(rt::Value value) { set(cargo2_, std::move(value)); }
rt::Value kpcTimer::cargo3() const { return get(cargo3_); }
void kpcTimer::cargo3(rt::Value value) { set(cargo3_, std::move(value)); }

bool kpcTimer::active() const { return thread_.active(); }
std::optional<int> kpcTimer::interval() const { return thread_.interval(); }
void kpcTimer::setInterval(std::optional<int> hundredths) { thread_.setInterval(hundredths); }

void kpcTimer::waitForEnding() {
  if (thread_.active() && !thread_.interval()) thread_.wait();
}

bool kpcTimer::start() {
  waitForEnding();
  return thread_.start([this] { execute(); });
}

void kpcTimer::execute() {
  // Held for the whole run, which may drop the owner's last reference. Empty
  // while the last owner is destroying the timer: that run does nothing.
  std::shared_ptr<rt::Object> self = weak_from_this().lock();
  if (!self) return;
  rt::Value action = bAction();
  if (action.isBlock()) rt::Eval(action, self);
  rt::Value stopFlag = stop();
  if (stopFlag.isLogical() && stopFlag.logical()) terminate();
}

void kpcTimer::terminate() { setInterval(std::nullopt); }

void kpcTimer::stopnext() { stop(true); }

void kpcTimer::destroy() {
  if (thread_.active()) thread_.stop();
  for (rt::Value* member : {&bAction_, &stop_, &cargo1_, &cargo2_, &cargo3_}) set(*member, {});
}

std::shared_ptr<kpcTimer2> kpcTimer2::New() { return std::shared_ptr<kpcTimer2>(new kpcTimer2()); }

bool kpcTimer2::restart(const rt::Value& nSecs, const rt::Value& bAction) {
  if (interval() || cargo2().isNil()) return false;
  waitForEnding();  // else a thread still ending would take up the new interval
  if (bAction.isBlock()) this->bAction(armedAction(bAction));
  if (nSecs.isNumber() && nSecs.num() > 0) cargo2(nSecs);
  rt::Value period = cargo2();
  if (!period.isNumber() || period.num() <= 0) return false;
  setInterval(hundredths(period.num()));
  cargo1(false);
  return start();
}

std::shared_ptr<kpcTimer2> kpTimerEvent(double nSecs, const rt::Value& bAction) {
  std::shared_ptr<kpcTimer2> timer = kpcTimer2::New();
  timer->stop(false);
  timer->cargo1(false);
  timer->cargo2(nSecs);
  timer->bAction(armedAction(bAction));
  timer->setInterval(hundredths(nSecs));
  timer->start();
  return timer;
}
