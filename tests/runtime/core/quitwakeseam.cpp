/*
 * Lets a test have the eventfd or the pipe refused, through process-wide flags that are set but
 * never cleared, and asks the system which kind was made.
 */
#include "tests/runtime/core/quitwakeseam.h"

#include <sys/stat.h>

#include <atomic>

namespace {

std::atomic<bool> gEventFdRefused{false}, gPipeRefused{false};

}  // namespace

// The definition that the program lacks (runtime/core/thread.h).
bool rt::TestRefusesQuitWake(QuitWakeKind kind) {
  return kind == QuitWakeKind::kEventFd ? gEventFdRefused.load() : gPipeRefused.load();
}

namespace rt::testing {

void RefuseQuitWakes(std::initializer_list<QuitWakeKind> kinds) {
  for (QuitWakeKind kind : kinds) (kind == QuitWakeKind::kEventFd ? gEventFdRefused : gPipeRefused) = true;
}

std::optional<QuitWakeKind> QuitWakeKindMade() {
  struct stat about {};
  if (QuitRequestDescriptor() < 0 || fstat(QuitRequestDescriptor(), &about) != 0) return std::nullopt;
  // Only a pipe shows as a FIFO; any other descriptor counts as the eventfd.
  return S_ISFIFO(about.st_mode) ? QuitWakeKind::kPipe : QuitWakeKind::kEventFd;
}

}  // namespace rt::testing
