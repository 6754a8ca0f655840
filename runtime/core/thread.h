#pragma once
// Runtime threads. Every runtime thread has its own work areas, event queue,
// error block and call stack; a thread started here inherits its creator's
// error block and runs the thread-exit hooks when it ends.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "runtime/core/value.h"

namespace rt {

// Number of the running runtime thread: 1 for the first, counting up in start order.
int ThreadId();

// Sets the error block of the running thread without returning the old one
// (used when a thread starts).
void InheritErrorBlock(const Value& block);

// Hooks run in every runtime thread as it ends (close its work areas, drop its queue).
void AtThreadExit(std::function<void()> hook);
// Runs the thread-exit hooks for the running thread. Thread does this itself;
// the first runtime thread calls it once when the program ends.
void RunThreadExitHooks();

// Pauses the running thread for `hundredths` of a second; nothing when <= 0.
void Sleep(int hundredths);

// Runs program code as a runtime thread's body runs: a Break outside any
// Sequence ends it quietly (true); a quit, or an error or exception nobody
// handled (reported on stderr), ends it and answers false.
bool RunProgramCode(const std::function<void()>& body);

// Program end. Any thread may ask for it, and a signal handler: it is
// async-signal-safe. app/ reads the flag and the exit code and ends the
// process. The first request's exit code is kept, but for a plain end's 0,
// which a later request's nonzero code (an error found as the program
// ends) replaces.
void RequestQuit(int exitCode = 0);
bool QuitRequested();
int QuitExitCode();
// Forgets a quit request, for a new run of the program in the same process;
// a request that comes while it forgets is kept, with its wake-up.
// REQUIRES: no runtime thread is running.
void ClearQuitRequest();
// A descriptor that turns readable when a quit is requested, so that a loop
// waits for the request rather than looking for it again and again: an
// eventfd, or a pipe's read end where the system refuses an eventfd. -1 until
// the first ClearQuitRequest, which the program calls before anything (a
// signal handler included) can request a quit, and -1 where the system
// refuses both: a loop then looks for the request (QuitRequested) instead.
int QuitRequestDescriptor();
// Takes the wake-ups written so far off QuitRequestDescriptor(), for a loop
// that woke on it. While a quit is requested it stays readable: a request
// whose wake-up the take overlaps is never lost.
void TakeQuitWakeUps();

// The kinds of descriptor QuitRequestDescriptor() may be.
enum class QuitWakeKind { kEventFd, kPipe };
// Defined by the tests' support only: whether the system is to refuse a
// descriptor of `kind`, so that a test sees the fallbacks. The program
// declares it weak and never defines it.
bool TestRefusesQuitWake(QuitWakeKind kind) __attribute__((weak));

// The runtime threads started by Thread or LaunchProcedure that have not yet
// run their exit hooks, as "thread 3 (kpLaunchpad)", in start order.
std::vector<std::string> UnfinishedThreads();
// The same threads with their numbers (ThreadId), in start order.
struct UnfinishedThread {
  int id = 0;
  std::string label;  // "thread 3 (kpLaunchpad)"
};
std::vector<UnfinishedThread> UnfinishedThreadList();
// Thrown by Quit() to leave the running program code at once. Thread stops
// the thread's repetition when it catches it; app/ catches it in the first thread.
struct QuitSignal {
  int exitCode = 0;
};
// RequestQuit(exitCode), then throws QuitSignal.
[[noreturn]] void Quit(int exitCode = 0);

// Starts the procedure registered as `name` (any case) with `args` in a new
// runtime thread that nobody joins; the thread ends when the procedure returns.
// Returns the new thread's id; 0 when the system refuses a new thread. An
// unknown name raises error 13 (gen::kNoFunction) through the caller's error
// block and returns 0.
int LaunchProcedure(std::string_view name, ValueList args = {});

// A runtime thread that runs a body once at start and then once every
// interval while an interval is set. The interval is in hundredths of a second
// and is measured from the start of one run to the start of the next.
//
// The owner may call setInterval/interval/active/wait/stop from any thread
// while the body runs. Destroying the object ends the repetition and waits
// for the run in progress, so the body never outlives the object; when the
// body itself destroys the object, the thread ends after that run instead.
// The body is released when the thread ends.
class Thread {
 public:
  Thread();
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // start, wait, stop and destruction belong to the owner (or the body itself).
  // Starts `body` in a new runtime thread. False when this thread is still
  // active or the system refuses a new thread.
  bool start(std::function<void()> body);
  // Starts the procedure registered as `name` (any case); every run calls it
  // with a fresh copy of `args`. An unknown name raises error 13 through the
  // caller's error block and returns false.
  bool start(std::string_view name, ValueList args = {});

  // Sets the interval (hundredths > 0) or clears it (nullopt or <= 0). With no
  // interval the thread ends after the run in progress. A change applies to
  // the wait in progress.
  void setInterval(std::optional<int> hundredths);
  // The interval in force; nullopt when none is set.
  std::optional<int> interval() const;
  // True from start() until the thread has decided to end (after its last run).
  bool active() const;
  // Id of the runtime thread of the latest start; 0 before the first start.
  int threadId() const;

  // Waits up to `hundredths` (< 0: without limit) for the thread to end.
  // True when it has ended or never started; false at once when called by the body.
  bool wait(int hundredths = -1);
  // Clears the interval and waits for the thread to end (from the body: only clears).
  void stop();

  struct State;  // shared with the running thread

 private:
  // start() for a body that runs the procedure `name` (empty: an anonymous body).
  bool launch(std::function<void()> body, std::string_view name);
  void joinFinished();

  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace rt
