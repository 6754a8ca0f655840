#include "client/reportruns.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace client {
namespace {

std::atomic<unsigned> gRunsStarted{0};
std::mutex gRunsMutex;      // guards the two below
unsigned gRunsLeftUpTo = 0;  // the dialog left the runs up to this one
unsigned gRunKept = 0;       // the last run whose file went in place

bool LeftUnderLock(unsigned run) { return run != 0 && run <= gRunsLeftUpTo; }

// The run's file goes in place; false when its dialog left it first.
bool KeepRun(unsigned run) {
  std::lock_guard lock(gRunsMutex);
  if (LeftUnderLock(run)) return false;
  gRunKept = std::max(gRunKept, run);
  return true;
}

}  // namespace

unsigned StartReportRun() { return ++gRunsStarted; }

unsigned LastReportRun() { return gRunsStarted.load(); }

bool ReportRunLeft(unsigned run) {
  std::lock_guard lock(gRunsMutex);
  return LeftUnderLock(run);
}

bool LeaveReportRuns(unsigned run) {
  std::lock_guard lock(gRunsMutex);
  if (gRunKept >= run) return false;
  gRunsLeftUpTo = run;
  return true;
}

rt::GuiPrinter::JobGoOn ReportRunGoOn(unsigned run) {
  if (run == 0) return {};
  return [run](bool last) { return last ? KeepRun(run) : !ReportRunLeft(run); };
}

}  // namespace client
