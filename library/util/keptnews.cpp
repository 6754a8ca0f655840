#include "library/util/keptnews.h"

#include <mutex>

#include "library/util/prompts.h"
#include "runtime/gui/bridge/quitpending.h"

namespace util {
namespace {

std::mutex gKeptMutex;
std::vector<std::vector<std::string>> gKept;  // guarded by gKeptMutex

}  // namespace

void KeepIfEnding(const std::vector<std::string>& lines) {
  if (!rt::QuitPending()) return;
  std::lock_guard lock(gKeptMutex);
  gKept.push_back(lines);
}

void TellDone(const std::vector<std::string>& lines) {
  Notify(lines);
  KeepIfEnding(lines);
}

void TellKeptNews() {
  std::vector<std::vector<std::string>> kept;
  {
    std::lock_guard lock(gKeptMutex);
    kept.swap(gKept);
  }
  for (const std::vector<std::string>& lines : kept) Notify(lines);
}

}  // namespace util
