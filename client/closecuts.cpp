/*
 * Queues callbacks under a mutex until a single call takes and runs them all.
 */
#include "client/closecuts.h"

#include <mutex>
#include <utility>
#include <vector>

namespace client {
namespace {

std::mutex gMutex;  // guards gKept
std::vector<std::function<void()>> gKept;

}  // namespace

void TellIfTheProgramGoesOn(std::function<void()> tell) {
  std::lock_guard lock(gMutex);
  gKept.push_back(std::move(tell));
}

void TellWhatTheCloseCut() {
  std::vector<std::function<void()>> kept;
  {
    std::lock_guard lock(gMutex);
    // Emptied under the lock but run outside it, so a callback may queue another without
    // deadlocking.
    kept.swap(gKept);
  }
  for (const auto& tell : kept) tell();
}

}  // namespace client
