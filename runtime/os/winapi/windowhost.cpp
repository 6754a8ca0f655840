/*
 * Holds one process-wide host pointer, atomic because any thread may read it.
 */
#include "runtime/os/winapi/windowhost.h"

#include <atomic>

namespace rt::os {

namespace {
std::atomic<WindowHost*> gHost{nullptr};
}

void SetWindowHost(WindowHost* host) { gHost.store(host); }
WindowHost* CurrentWindowHost() { return gHost.load(); }

}  // namespace rt::os
