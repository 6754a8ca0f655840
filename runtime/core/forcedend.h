#pragma once
// The program's forced end: the last resort that ends the process under
// runtime threads that did not end in time (gui/bridge/program.cpp). It cuts
// no table write in the middle: the table engine runs each call the program
// makes that may write (a move writes the record left, a lock may put a torn
// one back; a field's value or the record count only read) as a TableWork,
// and the forced end lets no new one start, waits for
// those in flight, and only then ends the process, with a nonzero exit code
// and a note naming what it cut. Only calls that have waited a bound for a
// lock another copy holds, and nothing else, are cut, in that wait.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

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

// A wait inside a TableWork for a lock another copy holds. The holder may
// never let go (a copy stopped, a machine gone from the network): while
// every call in flight only waits so, the forced end waits a bound, not for
// ever. A call whose wait ends goes on to the end of its call.
// `file` names what the lock is of, for a window that tells the user
// (AnotherCopysLocksAwaited).
class TableWorkWaits {
 public:
  explicit TableWorkWaits(std::string file = {});
  ~TableWorkWaits();
  TableWorkWaits(const TableWorkWaits&) = delete;
  TableWorkWaits& operator=(const TableWorkWaits&) = delete;

 private:
  bool counted_;  // inside this thread's TableWork in flight
  int noted_;      // its entry in the list of locks awaited
};

// The names (without folders) of the files whose locks the table calls in
// flight wait for now, each once, in the order the waits began. Any thread.
std::vector<std::string> AnotherCopysLocksAwaited();
// The same for the calls of the runtime threads `threads` (ThreadId) alone:
// what a piece of work waits for, not what other threads do. Any thread.
std::vector<std::string> AnotherCopysLocksAwaitedBy(const std::vector<int>& threads);

// The user chose to stop waiting for the work a close waited for, done by
// the runtime threads `threads` (ThreadId): should the program end with
// table calls that only wait for another copy's lock, those threads' waits
// in flight now are cut at once rather than after the forced end's bound.
// A wait begun later, or another thread's, keeps the bound. Any thread.
void StopWaitingForLocksAtTheEnd(const std::vector<int>& threads);
// Whether every table call in flight only waits for such a lock, each one
// the user stopped waiting for (none in flight: false). Any thread.
bool OnlyLockWaitsTheUserStoppedLeft();
// The runtime threads (ThreadId) in such a wait now, the user having
// stopped waiting for it: the only threads the end may leave at once. A
// thread at other work, table work or none, keeps the end's bound. Any thread.
std::vector<int> ThreadsInStoppedLockWaits();

// Lets no TableWork start from now on. Called by the forced end alone.
void StopTableWork();

// Waits, after StopTableWork, for the TableWorks in flight to end: without a
// bound while one of them works, for `waitBound` once all of them wait for
// another copy's lock (at once, when the user stopped waiting for them:
// StopWaitingForLocksAtTheEnd). How many it left in such a wait, to be cut there.
// Called by the forced end alone, in a thread that runs no table work itself.
int AwaitTableWork(std::chrono::milliseconds waitBound);

// The exit code of a forced end whose program had asked for none but a
// plain end: a cut end is no success.
inline constexpr int kForcedEndExitCode = 3;

// Tells `line` on stderr and to the sink the program installs (its error
// log). Never throws.
void NoteForcedEnd(const std::string& line);
void SetForcedEndSink(std::function<void(const std::string&)> sink);

}  // namespace rt
