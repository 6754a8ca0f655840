/*
 * Queues callbacks under a mutex until TellKeptNews takes the whole batch and runs it.
 */
#include "library/util/keptnews.h"

#include <mutex>
#include <utility>

#include "library/util/prompts.h"
#include "runtime/gui/bridge/quitpending.h"

namespace util {
namespace {

std::mutex gKeptMutex;
std::vector<std::function<void()>> gKept;  // guarded by gKeptMutex

}  // namespace

void KeepUntilTheProgramGoesOn(std::function<void()> tell) {
  std::lock_guard lock(gKeptMutex);
  gKept.push_back(std::move(tell));
}

void KeepIfEnding(const std::vector<std::string>& lines) {
  if (rt::QuitPending()) KeepUntilTheProgramGoesOn([lines] { Notify(lines); });
}

void TellDone(const std::vector<std::string>& lines) {
  // Shown first, because the quit test must see a close that arrives while the box is up.
  Notify(lines);
  KeepIfEnding(lines);
}

void TellKeptNews() {
  std::vector<std::function<void()>> kept;
  {
    std::lock_guard lock(gKeptMutex);
    kept.swap(gKept);
  }
  // Runs unlocked: a callback that keeps more news would otherwise lock gKeptMutex twice.
  for (const auto& tell : kept) tell();
}

}  // namespace util
