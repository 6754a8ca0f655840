/*
 * A dialog for data entry that adds record navigation, a ring of linked fields, refreshing and an
 * idle time-out to kpcDlg. setTimer notes the time and starts a periodic check; when the limit has
 * passed, that check posts a time-out key event to the window instead of acting on it from the
 * timer's thread. The timer is made on first need and ends in released() or, failing that, in the
 * destructor.
 */
#include "library/window/dataentrywindow.h"

#include <chrono>

#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/datacontrol.h"
#include "runtime/os/winapi/sound.h"
#include "runtime/table/tablefunctions.h"

namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kCheckEvery = 200;  // hundredths between two looks of the time-out check
constexpr double kEndTone = 2;

// Seconds on a clock that never goes back (the time of day does at midnight).
double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Null for a value that is no object or an object of another class, so callers can test and skip.
DataEntryField* FieldOf(const Value& v) {
  return v.isObject() ? dynamic_cast<DataEntryField*>(v.object().get()) : nullptr;
}

}  // namespace

// Enter and Tab are on unless switched off, auto tab is off unless asked for. lOvdPx true fixes
// the coordinates to "rc" whatever kpSetCoords says.
kpcDEwin::kpcDEwin(const Value& nRows, const Value& nCols, const Value& cTitle, const Value& oParent,
                   const Value& oOwner, const Value& aPres, const Value& nRowAdj, const Value& nColAdj,
                   const Value& lVisible, const Value& lEnter, const Value& lTab, const Value& cEuro_,
                   const Value& lAutoTab_, const Value& nTimeOut_, const Value& bInsKey_, const Value& lOvdPx)
    : kpcDlg(nRows, nCols, cTitle, oParent, oOwner, aPres, nRowAdj, nColAdj, lVisible, Value(), Value(), lOvdPx),
      lEnterOn(lEnter.logicalOr(true)),
      lTabOn(lTab.logicalOr(true)),
      lAutoTab(lAutoTab_.logicalOr(false)),
      aBttns(rt::NewArray()),
      aAllGets(rt::NewArray()),
      cEuro(cEuro_.textOr(" ")),
      nTimeOut(nTimeOut_),
      bInsKey(bInsKey_),
      cCoords(lOvdPx.logicalOr(false) ? "rc" : kpSetCoords().textOr("rc")) {}

kpcDEwin::~kpcDEwin() {
  if (oTimer) oTimer->destroy();
}

// True means the key was used here; false leaves it to the caller.
bool kpcDEwin::kpNavKeys(int nKey) {
  switch (nKey) {
    case key::kUp:
    case key::kPgUp:
      rt::DbSkip(-1);
      if (rt::Bof()) rt::Tone(kEndTone);
      return true;
    case key::kDown:
    case key::kPgDn:
      rt::DbSkip(1);
      if (rt::Eof()) {
        // Skipping past the last record lands on the empty position behind it, so step back. Going
        // up needs no such step, as the record pointer stays on the first record.
        rt::DbSkip(-1);
        rt::Tone(kEndTone);
      }
      return true;
    case key::kHome: rt::DbGoTop(); return true;
    case key::kEnd: rt::DbGoBottom(); return true;
    default: return false;
  }
}

// Starts the idle count, or restarts it when already running; lStart false pauses the check but
// keeps the timer. Without a positive nTimeOut nothing is made.
void kpcDEwin::setTimer(const Value& lStart) {
  double limit = nTimeOut.numOr(0);
  if (limit <= 0) return;
  if (!lStart.logicalOr(true)) {
    if (oTimer) oTimer->setInterval(std::nullopt);
    return;
  }
  if (!oTimer) {
    oTimer = kpcTimer::New();
    oTimer->stop(false);
    // The check runs on the timer's thread: it reads only the timer and what
    // it was given here, and posts (safe from any thread).
    std::weak_ptr<rt::Object> window = weak_from_this();
    // The window is held weakly, so the timer does not keep it alive and nothing is posted once it
    // is gone. With a limit of 60 and a start at 1000, a look at 1058 does nothing and one at 1060
    // posts. Clearing the interval then keeps the event from being posted again at the next look.
    oTimer->bAction(Value(rt::NewBlock([window, limit](rt::ValueList& args) {
      auto timer = args.empty() ? nullptr : args[0].as<kpcTimer>();
      if (!timer || Now() - timer->cargo1().numOr(0) < limit) return Value();
      if (auto target = window.lock()) rt::PostAppEvent(rt::gui::event::kKeyboard, key::pseudo::kTimeOut, Value(), Value(target));
      timer->setInterval(std::nullopt);
      return Value();
    })));
  }
  // Set before the timer starts, so that its first look measures from now. For a running timer
  // this line alone restarts the count.
  oTimer->cargo1(Now());
  // No interval means paused or already timed out, so the looks must be started again.
  if (!oTimer->interval()) {
    oTimer->setInterval(kCheckEvery);
    oTimer->start();
  }
}

// Links the fields into a ring by position. Of three, the first has the second as next and the
// third as previous, (0 + 3 - 1) % 3 = 2; adding n keeps the unsigned index from wrapping below
// zero. A single field is its own neighbour. lLastGet is written for each field, so linking again
// clears old marks.
Value kpcDEwin::kpGetLoop(const Value& aGets) {
  if (!aGets.isArray()) return aGets;
  const auto& gets = aGets.array()->items;
  const std::size_t n = gets.size();
  for (std::size_t i = 0; i < n; ++i) {
    DataEntryField* field = FieldOf(gets[i]);
    if (!field) continue;
    field->oNext = gets[(i + 1) % n].object();
    field->oPrev = gets[(i + n - 1) % n].object();
    field->lLastGet = i + 1 == n;
  }
  return aGets;
}

// Reloads the controls first, then runs bRefresh with x1, x2 and the window. The array test
// matters after released(), which sets aAllGets to NIL.
void kpcDEwin::kpmRefresh(const Value& x1, const Value& x2) {
  if (aAllGets.isArray())
    for (const Value& get : aAllGets.array()->items)
      if (auto field = rt::gui::AsDataControl(get)) field->setData();
  if (bRefresh.isBlock()) rt::Eval(bRefresh, x1, x2, self());
}

// The timer goes first, and the reset keeps the destructor from destroying it a second time. The
// base class releases its own part last.
void kpcDEwin::released() {
  if (oTimer) {
    oTimer->destroy();
    oTimer.reset();
  }
  cMode.clear();
  aBttns = aAllGets = aActiveGets = oActvGet = nCurRec = Value();
  oSbar1 = oSbar2 = oSbar3 = Value();
  nTimeOut = bInsKey = Value();
  kpcDlg::released();
}

kpcDEwinPtr kpDEwin(const Value& nRows, const Value& nCols, const Value& cTitle, const Value& oParent,
                    const Value& oOwner, const Value& aPres, const Value& nRowAdj, const Value& nColAdj,
                    const Value& lVisible, const Value& lEnter, const Value& lTab, const Value& /*nClass*/,
                    const Value& cEuro, const Value& lAutoTab, const Value& nTimeOut, const Value& bInsKey,
                    const Value& lOvdPx) {
  // Shared ownership is required: setTimer uses weak_from_this, which yields an expired pointer
  // for a window not held by a shared_ptr, and its time-out would then post nothing.
  return std::make_shared<kpcDEwin>(nRows, nCols, cTitle, oParent, oOwner, aPres, nRowAdj, nColAdj, lVisible,
                                    lEnter, lTab, cEuro, lAutoTab, nTimeOut, bInsKey, lOvdPx);
}
