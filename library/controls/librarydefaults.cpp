/*
 * Keeps the library's shared settings in one struct behind one mutex, with the coordinate mode
 * apart in thread-local storage. Plain setters go through one exchange step that reads the old
 * value and stores the new one under a single lock. The tooltip object comes from another thread:
 * the starter launches a procedure, then waits on a condition variable until the hand-off fills a
 * slot. The mutex is not recursive, so it is released before the procedure is launched and before
 * the tooltip's own methods run.
 */
#include "library/controls/librarydefaults.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "runtime/core/array.h"
#include "runtime/core/locale.h"
#include "runtime/core/numtext.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/os/programinfo.h"

namespace {

struct ProcessDefaults {
  std::mutex lock;
  rt::Value font = "10.Tessel Crt";
  rt::Value parent;
  rt::Value color = rt::NewArray({16777216, -2});
  rt::Value browEditKill = "cancel";
  std::string decSep;  // empty until first use
  std::string osDec;   // empty until first use
  std::shared_ptr<kpcToolTip> tooltip;
  // The hand-off from the "kpTTlaunch" thread.
  std::condition_variable handedOff;
  // Filled by kpTTHandOff and emptied by StartToolTip. An object that arrives after the wait has
  // ended stays here until a later start resets the slot.
  std::shared_ptr<kpcToolTip> offered;
};

ProcessDefaults& Defaults() {
  static ProcessDefaults defaults;
  return defaults;
}

thread_local rt::Value threadCoords = "rc";

// Returns the value held and stores `next` when `usable`.
rt::Value Exchange(rt::Value& held, const rt::Value& next, bool usable) {
  std::lock_guard guard(Defaults().lock);
  rt::Value previous = held;
  if (usable) held = next;
  return previous;
}

// The caller must hold the lock. An empty slot means not looked up yet, so the locale is asked
// once as long as it gives a non-empty text.
const std::string& Cached(std::string& slot) {
  if (slot.empty()) slot = rt::LocaleItem(rt::localeitem::kDecimalSeparator);
  return slot;
}

}  // namespace

rt::Value kpSetFont(const rt::Value& cNewFont) {
  return Exchange(Defaults().font, cNewFont, !rt::Empty(cNewFont));
}

rt::Value kpSetParent(const rt::Value& oNewParent) {
  return Exchange(Defaults().parent, oNewParent, !rt::Empty(oNewParent));
}

rt::Value kpSetColor(const rt::Value& aColor) {
  return Exchange(Defaults().color, aColor, !aColor.isNil());
}

rt::Value kpSetCoords(const rt::Value& cType) {
  rt::Value previous = threadCoords;
  if (cType.isText()) threadCoords = rt::Lower(cType.text());
  return previous;
}

rt::Value kpSetBrowEditKill(const rt::Value& cFlag) {
  bool usable = cFlag.isText();
  return Exchange(Defaults().browEditKill, usable ? rt::Value(rt::Lower(cFlag.text())) : cFlag,
                  usable);
}

double kpHldVer() {
  static const double version = [] {
    const std::string text = rt::os::RuntimeVersionText();
    // A text shorter than four characters is taken whole; without the test the unsigned
    // subtraction would wrap round and substr would throw.
    return rt::Val(std::string_view(text).substr(text.size() < 4 ? 0 : text.size() - 4)).value;
  }();
  return version;
}

std::string kpDecSep(const rt::Value& cChar) {
  ProcessDefaults& d = Defaults();
  std::lock_guard guard(d.lock);
  if (!cChar.isText() || cChar.text().empty()) return Cached(d.decSep);
  if (std::string_view("OS os").find(cChar.text()) != std::string_view::npos) return Cached(d.osDec);
  // Read before the slot is overwritten, so a first call with "," returns the locale's separator
  // and not an empty text.
  std::string previous = Cached(d.decSep);
  d.decSep = cChar.text();
  return previous;
}

void kpTTHandOff(std::shared_ptr<kpcToolTip> tooltip) {
  ProcessDefaults& d = Defaults();
  {
    std::lock_guard guard(d.lock);
    d.offered = std::move(tooltip);
  }
  d.handedOff.notify_all();
}

namespace {

rt::Value StartToolTip(const rt::ValueList& args) {
  ProcessDefaults& d = Defaults();
  std::unique_lock guard(d.lock);
  if (d.tooltip) return rt::Value(d.tooltip);
  if (!rt::IsProcedure("kpTTlaunch")) return {};
  d.offered.reset();
  guard.unlock();
  if (rt::LaunchProcedure("kpTTlaunch", args) == 0) return {};
  guard.lock();
  // The predicate also catches an object handed over before this wait began, when the notification
  // has already gone by.
  d.handedOff.wait_for(guard, std::chrono::seconds(1), [&] { return d.offered != nullptr; });
  d.tooltip = std::move(d.offered);
  return d.tooltip ? rt::Value(d.tooltip) : rt::Value();
}

void StopToolTip() {
  std::shared_ptr<kpcToolTip> tooltip;
  {
    std::lock_guard guard(Defaults().lock);
    // Moved out under the lock, so when two threads stop the tooltip at once only one of them gets
    // the object to destroy.
    tooltip = std::move(Defaults().tooltip);
  }
  if (!tooltip) return;
  tooltip->killtip();
  tooltip->destroy();
}

}  // namespace

rt::Value kpSetToolTip(const rt::Value& lInit, const rt::Value& nShowTime, const rt::Value& nDelay,
                       const rt::Value& nMaxWd, const rt::Value& aColor) {
  if (lInit.isLogical() && lInit.logical()) return StartToolTip({nShowTime, nDelay, nMaxWd, aColor});
  if (lInit.isLogical()) StopToolTip();
  std::lock_guard guard(Defaults().lock);
  return Defaults().tooltip ? rt::Value(Defaults().tooltip) : rt::Value();
}
