#include "runtime/core/forcedend.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "runtime/core/thread.h"

namespace rt {
namespace {

bool Contains(const std::vector<int>& threads, int thread) {
  return std::find(threads.begin(), threads.end(), thread) != threads.end();
}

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

// One lock wait in flight: its number, the file whose lock it waits for
// (may be empty) and the runtime thread that waits.
struct AwaitedLock {
  int id;
  std::string file;
  int thread;
  bool stopped = false;  // the user stopped waiting for it
};

std::mutex gAwaitedMutex;  // guards the two below
int gLastAwaited = 0;
std::vector<AwaitedLock> gAwaited;  // the lock waits in flight, in the order they began

bool StoppedByTheUser(const AwaitedLock& wait) { return wait.stopped; }

// The names of the files of the waits `of` accepts, each once. The caller holds gAwaitedMutex.
template <class Filter>
std::vector<std::string> FilesAwaited(Filter of) {
  std::vector<std::string> files;
  for (const AwaitedLock& wait : gAwaited) {
    if (wait.file.empty() || !of(wait)) continue;
    std::string file = wait.file.substr(wait.file.rfind('/') + 1);
    if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
  }
  return files;
}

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

TableWorkWaits::TableWorkWaits(std::string file) : counted_(tDepth > 0) {
  if (counted_) gWaiting.fetch_add(1);
  std::lock_guard lock(gAwaitedMutex);
  noted_ = ++gLastAwaited;
  gAwaited.push_back({noted_, std::move(file), ThreadId()});
}

TableWorkWaits::~TableWorkWaits() {
  if (counted_) gWaiting.fetch_sub(1);
  std::lock_guard lock(gAwaitedMutex);
  std::erase_if(gAwaited, [this](const AwaitedLock& wait) { return wait.id == noted_; });
}

std::vector<std::string> AnotherCopysLocksAwaited() {
  std::lock_guard lock(gAwaitedMutex);
  return FilesAwaited([](const AwaitedLock&) { return true; });
}

std::vector<std::string> AnotherCopysLocksAwaitedBy(const std::vector<int>& threads) {
  std::lock_guard lock(gAwaitedMutex);
  return FilesAwaited([&threads](const AwaitedLock& wait) { return Contains(threads, wait.thread); });
}

void StopWaitingForLocksAtTheEnd(const std::vector<int>& threads) {
  std::lock_guard lock(gAwaitedMutex);
  for (AwaitedLock& wait : gAwaited)
    if (Contains(threads, wait.thread)) wait.stopped = true;
}

bool OnlyLockWaitsTheUserStoppedLeft() {
  const int inFlight = gInFlight.load();
  if (inFlight == 0 || gWaiting.load() != inFlight) return false;
  std::lock_guard lock(gAwaitedMutex);
  return !gAwaited.empty() && std::ranges::all_of(gAwaited, StoppedByTheUser);
}

std::vector<int> ThreadsInStoppedLockWaits() {
  std::vector<int> threads;
  std::lock_guard lock(gAwaitedMutex);
  for (const AwaitedLock& wait : gAwaited)
    if (StoppedByTheUser(wait) && !Contains(threads, wait.thread)) threads.push_back(wait.thread);
  return threads;
}

void StopTableWork() { gStopped.store(true); }

int AwaitTableWork(std::chrono::milliseconds waitBound) {
  // Looked at in short turns: the end comes once, and the calls pay nothing for it.
  constexpr auto kTurn = std::chrono::milliseconds(2);
  std::optional<std::chrono::steady_clock::time_point> onlyWaitingSince;
  for (;;) {
    const int inFlight = gInFlight.load(), waiting = gWaiting.load();
    if (inFlight == 0) return 0;
    if (waiting == inFlight && OnlyLockWaitsTheUserStoppedLeft()) return waiting;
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
