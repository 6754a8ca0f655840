#pragma once
// The program's forced end: the last resort that ends the process under
// runtime threads that did not end in time (gui/bridge/program.cpp). It cuts
// no table write in the middle: the table engine runs each call the program
// makes that may write (a move writes the record left, a lock may put a torn
// one back; a field's value or the record count only read) as a TableWork,
// and the forced end lets no new one start, waits for
// those in flight (for a bound: one may wait for ever for another copy's
// lock), and only then ends the process, with a nonzero exit code and a
// note naming what it cut.

#include <chrono>
#include <functional>
#include <string>

namespace rt {

// One call into the table engine. Once the forced end has begun, a new one
// waits for the process's end; one inside another (a key block's own table
// call) goes on, as its outer one holds the way.
class TableWork {
 public:
  TableWork();
  ~TableWork();
  TableWork(const TableWork&) = delete;
  TableWork& operator=(const TableWork&) = delete;
};

// Lets no TableWork start from now on and waits for those in flight, up to
// `bound`: a call that waits for a lock held by a copy that stopped (a
// machine gone from the network) may never return. How many are still in
// flight. Called by the forced end alone, in a thread that runs no table
// work itself.
int StopTableWork(std::chrono::milliseconds bound);

// The exit code of a forced end whose program had asked for none but a
// plain end: a cut end is no success.
inline constexpr int kForcedEndExitCode = 3;

// Tells `line` on stderr and to the sink the program installs (its error
// log). Never throws.
void NoteForcedEnd(const std::string& line);
void SetForcedEndSink(std::function<void(const std::string&)> sink);

}  // namespace rt
