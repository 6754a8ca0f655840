#include "runtime/core/forcedend.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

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

}  // namespace

TableWork::TableWork() {
  if (tDepth++ > 0) return;
  gInFlight.fetch_add(1);
  if (!gStopped.load()) return;
  gInFlight.fetch_sub(1);
  gStopped.wait(true);  // for ever: the process ends
}

TableWork::~TableWork() {
  if (--tDepth > 0) return;
  gInFlight.fetch_sub(1);
}

int StopTableWork(std::chrono::milliseconds bound) {
  gStopped.store(true);
  // Looked at in short turns: the end comes once, and a turn costs the calls nothing.
  constexpr auto kTurn = std::chrono::milliseconds(2);
  const auto until = std::chrono::steady_clock::now() + bound;
  while (gInFlight.load() != 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(kTurn);
  return gInFlight.load();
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
