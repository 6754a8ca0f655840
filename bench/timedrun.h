#pragma once
// Runs the benchmarks and keeps each one's time per iteration, so that a
// benchmark's main can print the ratio of ours to its peer's.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class TimesReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects and returns the time per
// iteration of each, by function name.
inline std::map<std::string, double> RunTimedBenchmarks(int* argc, char** argv) {
  benchmark::Initialize(argc, argv);
  TimesReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.times;
}

}  // namespace bench
