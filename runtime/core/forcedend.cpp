#include "runtime/core/forcedend.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace rt {
namespace {

std::mutex gMutex;  // guards the three below
std::condition_variable gChanged;
int gInFlight = 0;
bool gStopped = false;
std::function<void(const std::string&)> gSink;  // guarded by gMutex too

thread_local int tDepth = 0;  // TableWorks of this thread that live

}  // namespace

TableWork::TableWork() {
  if (tDepth++ > 0) return;
  std::unique_lock lock(gMutex);
  gChanged.wait(lock, [] { return !gStopped; });  // once stopped, for ever: the process ends
  ++gInFlight;
}

TableWork::~TableWork() {
  if (--tDepth > 0) return;
  {
    std::lock_guard lock(gMutex);
    --gInFlight;
  }
  gChanged.notify_all();
}

void StopTableWork() {
  std::unique_lock lock(gMutex);
  gStopped = true;
  gChanged.wait(lock, [] { return gInFlight == 0; });
}

void NoteForcedEnd(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::function<void(const std::string&)> sink;
  {
    std::lock_guard lock(gMutex);
    sink = gSink;
  }
  if (!sink) return;
  try {
    sink(line);
  } catch (...) {  // told on stderr already
  }
}

void SetForcedEndSink(std::function<void(const std::string&)> sink) {
  std::lock_guard lock(gMutex);
  gSink = std::move(sink);
}

}  // namespace rt
