#include "runtime/core/forcedend.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace rt {
namespace {

// Every table call passes here, so its way in costs two atomic operations
// and no lock. A call counts itself in flight, then looks for the stop; the
// stop, once set, looks at the count: with both sequentially consistent,
// either the call sees the stop and leaves, or the stop sees it in flight
// and waits for it.
std::atomic<int> gInFlight{0};      // outermost TableWorks that live
std::atomic<bool> gStopped{false};  // set once, by the forced end

thread_local int tDepth = 0;  // TableWorks of this thread that live

std::mutex gSinkMutex;  // guards gSink
std::function<void(const std::string&)> gSink;

void LeaveFlight() {
  if (gInFlight.fetch_sub(1) == 1 && gStopped.load()) gInFlight.notify_all();
}

void EnterFlight() {
  gInFlight.fetch_add(1);
  if (!gStopped.load()) return;
  LeaveFlight();
  gStopped.wait(true);  // for ever: the process ends
}

}  // namespace

TableWork::TableWork() {
  if (tDepth++ == 0) EnterFlight();
}

TableWork::~TableWork() {
  if (--tDepth == 0) LeaveFlight();
}

TableWorkWaits::TableWorkWaits() : inFlight_(tDepth > 0) {
  if (inFlight_) LeaveFlight();
}

TableWorkWaits::~TableWorkWaits() {
  if (inFlight_) EnterFlight();
}

void StopTableWork() {
  gStopped.store(true);
  for (int left = gInFlight.load(); left != 0; left = gInFlight.load()) gInFlight.wait(left);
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
