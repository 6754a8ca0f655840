#include "runtime/os/endrequest.h"

#include <signal.h>

#include <atomic>
#include <mutex>

#include "runtime/core/thread.h"

namespace rt::os {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Set by the first end request of a run; lock-free, so safe in a handler.
std::atomic<bool> gEndRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Async-signal-safe: an atomic exchange, and for the second signal the
// default action restored and the signal raised again.
void onEndSignal(int signal) {
  if (gEndRequested.exchange(true)) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return;
  }
  RequestQuit(0);
}

}  // namespace

void InstallEndRequest() {
  gEndRequested = false;
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls carry on: the program ends through its
    // quit event, not through failed reads and writes.
    action.sa_flags = SA_RESTART;
    for (int signal : kEndSignals) sigaction(signal, &action, nullptr);
  });
}

}  // namespace rt::os
