#pragma once
// Running another program and hearing how it went, for handing a file or a
// message to the user's own programs (xdg-open, xdg-email). The program is
// started directly with an argument vector, never through a shell, so no
// byte of an argument is interpreted.
//
// Such a helper may end at once (having handed the work on), end later with
// its answer (a loaded desktop takes seconds to find that nothing opens a
// file), or go on running the program it chose in the foreground: the caller
// waits a bounded time for its exit status and takes only a program still
// running after it as started. Only the calling thread waits; the windows
// keep painting, which the toolkit's thread does on its own.
//
// A watcher process starts the helper and reports how it went. It lets go of
// every descriptor of the program but its report pipe the moment it is made,
// so no open file (nor the whole-file lock that belongs to it) is held past
// the program's own close, and it is no child of the program: a helper left
// running is nothing the program has to reap. It ends, leaving the helper
// running, as soon as the caller stops listening (a wait the program's end
// cut short, or the program gone), so no copy of the program outlives it.
// No thread is made: safe in a library that is unloaded later.

#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

namespace rt::os {

struct ProgramRun {
  enum class Outcome {
    kEnded,       // it ended within the time: see exitCode
    kRunning,     // it still runs after the time, or when the program's end cut the wait short
    kNotStarted,  // not found on PATH, not executable, or no process could be made
  };
  Outcome outcome = Outcome::kNotStarted;
  int exitCode = -1;  // kEnded: its exit code (128 + the signal that ended it)

  // Whether the program took the work: it ended with 0 or runs on.
  bool handedOver() const { return outcome == Outcome::kRunning || (outcome == Outcome::kEnded && exitCode == 0); }
};

// Runs `program` (a path, or a name looked up in PATH) with `args` (UTF-8),
// standard input from /dev/null and no signal blocked, and waits up to
// `limit` for it to end. Within a HelperWaitScope the wait ends at once
// (kRunning: the program goes on by itself) when EndHelperWaits or
// EndHelperProgramWaitsOf asks.
ProgramRun RunProgramFor(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit);

// Marks the calling thread, while it lives, as one whose waits for a helper
// the program's end cuts short: EndHelperWaits, or a quit requested before
// it was made (rt::QuitRequested), ends them at once. It works through
// signals the scope blocks in its thread, so that they reach a wait of
// another copy of this code in the process too (a plugin's: the program
// makes the scope around its call). Scopes of one thread may nest.
class HelperWaitScope {
 public:
  HelperWaitScope();
  ~HelperWaitScope();
  HelperWaitScope(const HelperWaitScope&) = delete;
  HelperWaitScope& operator=(const HelperWaitScope&) = delete;

 private:
  sigset_t maskBefore_;  // the thread's signal mask before the outermost scope
};

// Ends the waits of every thread within a HelperWaitScope now: the
// program's end. Any thread.
void EndHelperWaits();
// Ends the waits of the thread `thread` (its gettid) for a helper program
// (RunProgramFor) now, when it is within a HelperWaitScope; else nothing.
// Its transfers (HelperWaitEndDescriptor) go on: a close ends a wait that
// loses nothing, and only the program's end cuts a transfer short. Any thread.
void EndHelperProgramWaitsOf(pid_t thread);

// Ends every wait of the thread `thread` within a HelperWaitScope now, its
// transfers too, as the program's end does: the user stopped waiting for
// them. Else nothing. Any thread.
void EndHelperWaitsOf(pid_t thread);

// For a wait of another kind within a HelperWaitScope (a plugin's transfer):
// a descriptor that turns readable, to a poll of the calling thread, once
// EndHelperWaits asks. Nothing is to be read from it: the request stays for
// the waits after this one. -1 when none can be made. The caller closes it.
int HelperWaitEndDescriptor();

// How long a desktop helper may take to answer before it counts as running
// the program it chose: helper_wait of varnholt.conf in the settings
// folder, in seconds (decimals allowed), else 30 s.
std::chrono::milliseconds DesktopHelperWait();

// The executable file `name` in the folders of PATH; "" when none. A name
// holding "/" is taken as it is when it is executable.
std::string FindExecutable(const std::string& name);

}  // namespace rt::os
