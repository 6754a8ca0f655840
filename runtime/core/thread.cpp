#include "runtime/core/thread.h"

#include <vector>

namespace rt {
namespace {

std::atomic<int> gNextThreadId{1};
thread_local int tThreadId = 0;

std::mutex gHooksMutex;
std::vector<std::function<void()>>& exitHooks() {
  static std::vector<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

int ThreadId() {
  if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
  return tThreadId;
}

void AtThreadExit(std::function<void()> hook) {
  std::lock_guard lock(gHooksMutex);
  exitHooks().push_back(std::move(hook));
}

void RunThreadExitHooks() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(gHooksMutex);
    hooks = exitHooks();
  }
  for (auto& hook : hooks) hook();
}

}  // namespace rt
