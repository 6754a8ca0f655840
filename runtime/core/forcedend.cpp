#include "runtime/core/forcedend.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace rt {
namespace {

// Every table call passes here, so its way in costs two atomic operations
// and no lock. A call counts itself in flight, then looks for the stop; the
// stop, once set, looks at the count: with both sequentially consistent,
// either the call sees the stop and leaves, or the stop sees it in flight
// and waits for it.
std::atomic<int> gInFlight{0};      // outermost TableWorks that live
std::atomic<int> gWaiting{0};       // of those, the ones in a TableWorkWaits
std::atomic<bool> gStopped{false};  // set once, by the forced end

thread_local int tDepth = 0;  // TableWorks of this thread that live

std::mutex gSinkMutex;  // guards gSink
std::function<void(const std::string&)> gSink;

}  // namespace

TableWork::TableWork() {
  if (tDepth++ > 0) return;
  gInFlight.fetch_add(1);
  if (!gStopped.load()) return;
  gInFlight.fetch_sub(1);
  gStopped.wait(true);  // for ever: the process ends
}

TableWork::~TableWork() {
  if (--tDepth == 0) gInFlight.fetch_sub(1);
}

TableWorkWaits::TableWorkWaits() : counted_(tDepth > 0) {
  if (counted_) gWaiting.fetch_add(1);
}

TableWorkWaits::~TableWorkWaits() {
  if (counted_) gWaiting.fetch_sub(1);
}

void StopTableWork() { gStopped.store(true); }

int AwaitTableWork(std::chrono::milliseconds waitBound) {
  // Looked at in short turns: the end comes once, and the calls pay nothing for it.
  constexpr auto kTurn = std::chrono::milliseconds(2);
  std::optional<std::chrono::steady_clock::time_point> onlyWaitingSince;
  for (;;) {
    const int inFlight = gInFlight.load(), waiting = gWaiting.load();
    if (inFlight == 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (waiting < inFlight) {
      onlyWaitingSince.reset();
    } else if (!onlyWaitingSince) {
      onlyWaitingSince = now;
    } else if (now - *onlyWaitingSince >= waitBound) {
      return waiting;
    }
    std::this_thread::sleep_for(kTurn);
  }
}

void NoteForcedEnd(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(gSinkMutex);
    sink = gSink;
  }
  if (!sink) return;
  try {
    sink(line);
  } catch (...) {  // told on stderr already
  }
}

void SetForcedEndSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(gSinkMutex);
  gSink = std::move(sink);
}

}  // namespace rt
