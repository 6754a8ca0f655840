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
// keep painting, which the toolkit's thread does on its own. A program left
// running is not the caller's child (a watcher process in between ends), so
// nothing of it is left to reap. No thread is made: safe in a library that
// is unloaded later.

#include <chrono>
#include <string>
#include <vector>

namespace rt::os {

struct ProgramRun {
  enum class Outcome {
    kEnded,       // it ended within the time: see exitCode
    kRunning,     // it still runs after the time
    kNotStarted,  // not found on PATH, not executable, or no process could be made
  };
  Outcome outcome = Outcome::kNotStarted;
  int exitCode = -1;  // kEnded: its exit code (128 + the signal that ended it)

  // Whether the program took the work: it ended with 0 or runs on.
  bool handedOver() const { return outcome == Outcome::kRunning || (outcome == Outcome::kEnded && exitCode == 0); }
};

// Runs `program` (a path, or a name looked up in PATH) with `args` (UTF-8),
// standard input from /dev/null, and waits up to `limit` for it to end.
ProgramRun RunProgramFor(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit);

// How long a desktop helper may take to answer before it counts as running
// the program it chose: helper_wait of varnholt.conf in the settings
// folder, in seconds (decimals allowed), else 30 s.
std::chrono::milliseconds DesktopHelperWait();

// The executable file `name` in the folders of PATH; "" when none. A name
// holding "/" is taken as it is when it is executable.
std::string FindExecutable(const std::string& name);

}  // namespace rt::os
