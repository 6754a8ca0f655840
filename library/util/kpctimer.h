#pragma once
// KPCTIMER: timers whose action runs on a runtime thread of their own.
//
// A started timer runs execute() at once and then once every interval
// (hundredths of a second, measured on the monotonic clock, so changes of the
// wall clock do not matter). The action never runs in the thread that owns the
// timer; it should only set a flag or post an event.
//
// The members are read by the timer's thread while the owner writes them;
// each is read and written whole under the timer's lock. A timer's memory goes
// only after its thread has finished the run in progress: a run holds its
// timer, and the destructor stops the repetition and waits for the run. The
// owner calls destroy() to be sure that no action runs any more once it
// returns (called by the action itself, it only stops the repetition).
// REQUIRES of every action: it never waits for the thread that owns the timer.
//
// Timers are shared objects; make them with New() or kpTimerEvent().

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/core/object.h"
#include "runtime/core/thread.h"
#include "runtime/core/value.h"

class kpcTimer : public rt::Object {
 public:
  // A timer with every member NIL, no interval and no thread running.
  static std::shared_ptr<kpcTimer> New();
  ~kpcTimer() override;

  std::string className() const override { return "kpcTimer"; }

  // bAction: code block evaluated at every run with the timer as its argument, or NIL.
  rt::Value bAction() const;
  void bAction(rt::Value value);
  // stop: true ends the repetition after the run in progress.
  rt::Value stop() const;
  void stop(rt::Value value);
  // Slots for the timer's user.
  rt::Value cargo1() const;
  void cargo1(rt::Value value);
  rt::Value cargo2() const;
  void cargo2(rt::Value value);
  rt::Value cargo3() const;
  void cargo3(rt::Value value);

  // True while the thread runs.
  bool active() const;
  // The interval of the repetition in hundredths; nullopt when none is set.
  std::optional<int> interval() const;
  // Sets the interval, or clears it with nullopt (or <= 0): the repetition ends
  // after the run in progress.
  void setInterval(std::optional<int> hundredths);
  // Starts the thread running execute(). A thread that is still ending after
  // its interval was cleared is waited for first. False while a repetition is
  // in force or when no thread can be started.
  bool start();

  // One run: evaluates bAction with the timer when it is a code block, then
  // ends the repetition when stop is true.
  void execute();
  // Ends the repetition; the run in progress completes.
  void terminate();
  // Ends the repetition after the next run.
  void stopnext();
  // Ends any repetition, waits for the run in progress (unless called by the
  // action) and sets every member to NIL. A timer never started keeps its interval.
  void destroy();

 protected:
  kpcTimer() = default;
  // Waits for a thread whose interval was cleared but which has not ended yet.
  void waitForEnding();

 private:
  // Reads and writes one member whole.
  rt::Value get(const rt::Value& member) const;
  void set(rt::Value& member, rt::Value value);

  mutable std::mutex mutex_;  // guards the five members below
  rt::Value bAction_, stop_, cargo1_, cargo2_, cargo3_;
  rt::Thread thread_;  // last: stopped before the members go
};

// A timer that can be armed again after its repetition has ended.
class kpcTimer2 : public kpcTimer {
 public:
  static std::shared_ptr<kpcTimer2> New();

  std::string className() const override { return "kpcTimer2"; }

  // Arms an ended timer made by kpTimerEvent again: with bAction a code block it
  // becomes the new action (called without arguments); with nSecs a number > 0
  // it becomes the period in seconds (cargo2). The next run only arms, so the
  // action comes one period after the restart. False, changing nothing, while a
  // repetition is in force or when no period was ever set; false also when the
  // thread cannot be started.
  bool restart(const rt::Value& nSecs = {}, const rt::Value& bAction = {});

 protected:
  kpcTimer2() = default;
};

// Starts a timer that evaluates bAction (without arguments) every nSecs
// seconds, the first time nSecs seconds after the call, until it is
// terminated or destroyed. REQUIRES: nSecs > 0.
std::shared_ptr<kpcTimer2> kpTimerEvent(double nSecs, const rt::Value& bAction);
