/*
 * Takes a record or table lock, retrying while a countdown board shows the seconds left. Each
 * entry point passes its title, lines and lock call as a LockKind to CountdownLock, the one retry
 * loop. The loop reaches the clock and the board only through the services held in Installed(),
 * which SetCountdownServices can replace. A board once opened is closed again whether the lock was
 * won or the time ran out.
 */
#include "library/data/countdownlocks.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "library/controls/librarydefaults.h"
#include "library/util/numbers.h"
#include "library/util/replaceable.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/table/tablefunctions.h"

namespace {

// Half a second is exact in binary, so the added steps meet whole seconds without drift: ten steps
// make exactly 5.
constexpr double kStep = 0.5;

util::Replaceable<data::CountdownServices>& Installed() {
  // No board until the popups put theirs in (UsePopupPrompts).
  static util::Replaceable<data::CountdownServices> services(data::CountdownServices{
      .sleep = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); },
      .openBoard = [](const data::BoardSpec&) {},
      .setLine = [](int, const std::string&) {},
      .closeBoard = [] {},
  });
  return services;
}

// What differs between the record and the file lock.
struct LockKind {
  const char* title;
  int countLine;  // the line of the countdown; the time-out's second line is the next
  const char* cannot;
  bool (*take)();
};

// In a pixel mode a positive offset is given in pixels.
double Offset(const rt::Value& adj, double pixelsPer) {
  // With "px" in the coordinate mode, 30 pixels at 20 per row become 1.5 rows; zero and negative
  // offsets pass through undivided.
  double n = adj.numOr(0);
  bool pixels = kpSetCoords().textOr("").find("px") != std::string::npos;
  return pixels && n > 0 ? n / pixelsPer : n;
}

bool CountdownLock(const LockKind& kind, const rt::Value& nSeconds, const rt::Value& nRowAdj,
                   const rt::Value& nColAdj, const rt::Value& aColor, const rt::Value& oOwner,
                   const rt::Value& nDelay, const rt::Value& cCompname) {
  // A lock that is free at once returns here, before any service is used.
  if (kind.take()) return true;
  // A copy, so that one set of services opens, writes and closes the board even if others are
  // installed during the wait.
  const data::CountdownServices io = Installed().get();
  const double seconds = nSeconds.numOr(5);
  const double delay = nDelay.numOr(1);
  data::BoardSpec spec{kind.title, Offset(nRowAdj, 20), Offset(nColAdj, 10),
                       aColor.isArray() ? aColor : rt::Value(rt::NewArray({rt::Value(16777216), rt::Value(-2)})),
                       oOwner.isNil() ? rt::SetAppWindow() : oOwner, cCompname.textOr("11.Arial")};
  bool locked = false;
  bool boardUp = false;
  for (double counter = 0; counter < seconds;) {
    if (kind.take()) {
      locked = true;
      break;
    }
    io.sleep(kStep);
    counter += kStep;
    if (counter >= delay) {
      if (!boardUp) io.openBoard(spec);
      boardUp = true;
      // Shows whole seconds: of 5 seconds, the steps 1.0 and 1.5 both leave 4, and 5.0 leaves 0.
      io.setLine(kind.countLine, kpStrnum(rt::Value(seconds - std::floor(counter))));
    }
  }
  // Without a board, as when nDelay exceeds nSeconds, the time-out is not announced and costs no
  // extra second.
  if (!locked && boardUp) {
    io.setLine(kind.countLine, "Sorry, timed out");
    io.setLine(kind.countLine + 1, kind.cannot);
    io.sleep(1);
  }
  if (boardUp) io.closeBoard();
  return locked;
}

}  // namespace

namespace data {

CountdownServices CurrentCountdownServices() { return Installed().get(); }

CountdownServices SetCountdownServices(CountdownServices services) { return Installed().set(std::move(services)); }

}  // namespace data

bool kpRlock(const rt::Value& nSeconds, const rt::Value& nRowAdj, const rt::Value& nColAdj, const rt::Value& aColor,
             const rt::Value& oOwner, const rt::Value& nDelay, const rt::Value& cCompname) {
  RT_PROC("KPRLOCK");
  static const LockKind kRecord{"   Locking Record...", 3, "Cannot lock record", [] { return rt::RLock(); }};
  return CountdownLock(kRecord, nSeconds, nRowAdj, nColAdj, aColor, oOwner, nDelay, cCompname);
}

bool kpFlock(const rt::Value& nSeconds, const rt::Value& nRowAdj, const rt::Value& nColAdj, const rt::Value& aColor,
             const rt::Value& oOwner, const rt::Value& nDelay, const rt::Value& cCompname) {
  RT_PROC("KPFLOCK");
  static const LockKind kFile{"   Locking File...", 2, "Cannot lock file", [] { return rt::FLock(); }};
  return CountdownLock(kFile, nSeconds, nRowAdj, nColAdj, aColor, oOwner, nDelay, cCompname);
}
