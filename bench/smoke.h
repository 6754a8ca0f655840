#pragma once
// A benchmark's smoke run: with BENCH_SMOKE set (the test suite's bench-smoke
// entries set it), each benchmark runs once on a tiny input (a few rows,
// pages, clients or seconds) so that none can stop working unseen. Its
// figures mean nothing then.

#include <cstdlib>
#include <string_view>

namespace bench {

inline bool Smoke() {
  const char* smoke = std::getenv("BENCH_SMOKE");
  return smoke && *smoke && std::string_view(smoke) != "0";
}

// `full` for a real run, `smoke` for a smoke run.
template <typename T>
T Sized(T full, T smoke) {
  return Smoke() ? smoke : full;
}

// A size from the environment variable `name` when set, else Sized(full, smoke).
inline long SizeFromEnvironment(const char* name, long full, long smoke) {
  const char* value = std::getenv(name);
  return value ? std::atol(value) : Sized(full, smoke);
}

}  // namespace bench
