#pragma once
// Bounded waits for tests: a condition polled until it holds or the bound
// has passed. The bound is generous, so that a loaded machine never fails a
// correct run; a wrong one fails after it instead of hanging.

#include <chrono>
#include <functional>
#include <thread>

namespace rt::testing {

// How long a test waits for what must come: what a two-core machine busy
// with twice its cores' worth of other work needs, with room to spare. Every
// bound of a wait that must end is this one, so that one number scales them.
inline constexpr std::chrono::seconds kPatience{60};

// Polls `holds` every `step` until it holds (true) or `limit` has passed
// (the answer of a last look).
inline bool AwaitTrue(const std::function<bool()>& holds, std::chrono::milliseconds limit = kPatience,
                      std::chrono::milliseconds step = std::chrono::milliseconds(10)) {
  for (const auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(step))
    if (holds()) return true;
  return holds();
}

}  // namespace rt::testing
