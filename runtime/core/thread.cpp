#include "runtime/core/thread.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error.h"
#include "runtime/core/procedures.h"
#include "runtime/core/waitclock.h"

// Under a sanitizer the allocator is the sanitizer's: glibc's is never used,
// and its first malloc_trim sets it up without a lock, so two threads ending
// at once could both enter that set-up.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VARNHOLT_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define VARNHOLT_SANITIZED_ALLOCATOR 1
#endif
#endif

namespace rt {

using Clock = std::chrono::steady_clock;
using Hundredths = std::chrono::duration<int64_t, std::centi>;

struct Thread::State {
  std::mutex mutex;
  std::condition_variable changed;  // interval cleared or changed, thread ended
  std::function<void()> body;
  std::optional<int> interval;
  bool active = false;  // a run is due or in progress
  bool launched = false;  // the starter has stored the OS thread; the body may run
  int alive = 0;        // OS threads of this object that have not finished
  int threadId = 0;
};

namespace {

std::atomic<int> gNextThreadId{1};
thread_local int tThreadId = 0;

// Never destroyed: threads nobody joins may still end while the program exits.
struct ExitHooks {
  std::mutex mutex;
  std::vector<std::function<void()>> hooks;
};
ExitHooks& exitHooks() {
  static ExitHooks* hooks = new ExitHooks;
  return *hooks;
}

// The runtime threads between their start and the end of their exit hooks,
// by id, with the name of the procedure they run (empty for a body).
// Never destroyed, like the hooks.
struct Unfinished {
  std::mutex mutex;
  std::map<int, std::string> names;
};
Unfinished& unfinished() {
  static Unfinished* threads = new Unfinished;
  return *threads;
}

void noteStarting(int id, std::string name) {
  Unfinished& threads = unfinished();
  std::lock_guard lock(threads.mutex);
  threads.names[id] = std::move(name);
}

void noteFinished(int id) {
  Unfinished& threads = unfinished();
  std::lock_guard lock(threads.mutex);
  threads.names.erase(id);
}

// The first request's exit code, or kNoQuit: one atomic, so that a thread that
// sees the request also sees its code.
constexpr int64_t kNoQuit = INT64_MIN;
std::atomic<int64_t> gQuitExitCode{kNoQuit};
// Written at each request, read by the loop that waits on it
// (QuitRequestDescriptor): the same eventfd, or a pipe's two ends.
std::atomic<int> gQuitWakeRead{-1};
std::atomic<int> gQuitWakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

bool refused(QuitWakeKind kind) { return TestRefusesQuitWake && TestRefusesQuitWake(kind); }

// An eventfd, else a pipe; neither where the system refuses both, said on
// stderr, since the program then looks for a quit at intervals.
void makeQuitWake() {
  if (int wake = refused(QuitWakeKind::kEventFd) ? -1 : ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); wake >= 0) {
    gQuitWakeWrite = wake;
    gQuitWakeRead = wake;
    return;
  }
  if (int ends[2]; !refused(QuitWakeKind::kPipe) && ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    gQuitWakeWrite = ends[1];
    gQuitWakeRead = ends[0];
    return;
  }
  std::fprintf(stderr, "quit requests: no eventfd or pipe could be made (%s); they are looked for at intervals\n",
               std::strerror(errno));
}

// Makes the quit's descriptor readable. Async-signal-safe (an atomic load and
// a write), and errno stays as the code a signal handler interrupted left it.
void wakeQuitWatcher() {
  const int wake = gQuitWakeWrite.load();
  if (wake < 0) return;
  const int saved = errno;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake, &one, sizeof one);  // a full one is readable already
  errno = saved;
}

void reportUncaught(const std::string& what) {
  std::fprintf(stderr, "runtime thread %d ended by an unhandled error: %s\n", ThreadId(),
               what.c_str());
}


// What a thread freed stays in its malloc arena, resident, unless given back:
// a program that opens a thread per window would otherwise grow.
void giveArenaBack() {
#ifndef VARNHOLT_SANITIZED_ALLOCATOR
  malloc_trim(0);
#endif
}

// Waits until the next run is due. False when the interval was cleared.
bool waitForNextRun(Thread::State& s, Clock::time_point lastStart) {
  std::unique_lock lock(s.mutex);
  while (s.interval) {
    Clock::time_point due = lastStart + Hundredths(*s.interval);
    if (Clock::now() >= due) return true;
    s.changed.wait_until(lock, due);
  }
  s.active = false;
  return false;
}

void runThread(std::shared_ptr<Thread::State> s, int id, Value errorBlock) {
  tThreadId = id;
  InheritErrorBlock(errorBlock);
  {
    // The body may destroy or restart its Thread object; not before start() is done with it.
    std::unique_lock lock(s->mutex);
    s->changed.wait(lock, [&] { return s->launched; });
  }
  for (;;) {
    Clock::time_point started = Clock::now();
    if (!RunProgramCode(s->body)) {
      std::lock_guard lock(s->mutex);
      s->interval.reset();
      s->active = false;
      break;
    }
    if (!waitForNextRun(*s, started)) break;
  }
  // Drop what the body holds now: a body that refers to its own owner would
  // otherwise keep both alive after the last run.
  std::function<void()> finished;
  {
    std::lock_guard lock(s->mutex);
    finished.swap(s->body);
  }
  finished = nullptr;
  RunThreadExitHooks();
  giveArenaBack();
  noteFinished(id);
  std::lock_guard lock(s->mutex);
  --s->alive;
  s->changed.notify_all();
}

void raiseNoProcedure(std::string_view name) {
  ErrorPtr e = MakeError(gen::kNoFunction, "Undefined function", std::string(name));
  e->args = Value(NewArray({Value(name)}));
  e->canDefault = true;
  RaiseError(e);
}

// A body that calls the procedure registered as `name`; empty when there is none.
std::function<void()> procedureBody(std::string_view name, ValueList args) {
  const Procedure* found = FindProcedure(name);
  if (!found) return {};
  return [procedure = *found, args = std::move(args)] {
    ValueList copy = args;
    procedure(copy);
  };
}

// Marks `s` active with `body` and returns the new thread's id. `name` is the
// procedure the body runs, empty for none.
int prepareRun(Thread::State& s, std::function<void()> body, std::string_view name) {
  std::lock_guard lock(s.mutex);
  s.body = std::move(body);
  s.active = true;
  s.launched = false;
  ++s.alive;
  s.threadId = gNextThreadId.fetch_add(1);
  noteStarting(s.threadId, std::string(name));
  return s.threadId;
}

// Lets the new thread run its body.
void markLaunched(Thread::State& s) {
  std::lock_guard lock(s.mutex);
  s.launched = true;
  s.changed.notify_all();
}

// Undoes prepareRun when no thread could be made.
void abandonRun(Thread::State& s) {
  std::lock_guard lock(s.mutex);
  s.active = false;
  --s.alive;
  noteFinished(s.threadId);
}

}  // namespace

bool RunProgramCode(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const BreakSignal&) {
    return true;  // a Break outside any Sequence just ends this run
  } catch (const QuitSignal&) {
  } catch (const UnhandledError& e) {
    reportUncaught(e.error ? e.error->description : std::string("unknown error"));
  } catch (const std::exception& e) {
    reportUncaught(e.what());
  } catch (...) {
    reportUncaught("unknown exception");
  }
  return false;
}

int ThreadId() {
  if (tThreadId == 0) tThreadId = gNextThreadId.fetch_add(1);
  return tThreadId;
}

void AtThreadExit(std::function<void()> hook) {
  ExitHooks& registry = exitHooks();
  std::lock_guard lock(registry.mutex);
  registry.hooks.push_back(std::move(hook));
}

void RunThreadExitHooks() {
  ExitHooks& registry = exitHooks();
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(registry.mutex);
    hooks = registry.hooks;
  }
  for (auto& hook : hooks) hook();
}

void Sleep(int hundredths) {
  waitclock::SleepFor(Hundredths(hundredths));
}

void RequestQuit(int exitCode) {
  int64_t kept = kNoQuit;
  // An error found while the program ends (a write that fails as its tables close) is not told as success.
  while ((kept == kNoQuit || (kept == 0 && exitCode != 0)) && !gQuitExitCode.compare_exchange_weak(kept, exitCode)) {
  }
  wakeQuitWatcher();
}

bool QuitRequested() { return gQuitExitCode != kNoQuit; }

void ClearQuitRequest() {
  static std::once_flag made;
  std::call_once(made, makeQuitWake);
  gQuitExitCode = kNoQuit;
  TakeQuitWakeUps();  // an earlier run's
}

int QuitRequestDescriptor() { return gQuitWakeRead; }

void TakeQuitWakeUps() {
  const int wake = gQuitWakeRead;
  if (wake < 0) return;
  uint64_t taken[16];
  ssize_t got;
  do got = ::read(wake, taken, sizeof taken);
  while (got > 0 || (got < 0 && errno == EINTR));
  // A request may have come between its flag and the take: its wake-up is
  // written again (after the take, so that it stays).
  if (QuitRequested()) wakeQuitWatcher();
}

std::vector<UnfinishedThread> UnfinishedThreadList() {
  Unfinished& threads = unfinished();
  std::lock_guard lock(threads.mutex);
  std::vector<UnfinishedThread> list;
  for (const auto& [id, name] : threads.names)
    list.push_back({id, "thread " + std::to_string(id) + (name.empty() ? "" : " (" + name + ")")});
  return list;
}

std::vector<std::string> UnfinishedThreads() {
  std::vector<std::string> labels;
  for (UnfinishedThread& thread : UnfinishedThreadList()) labels.push_back(std::move(thread.label));
  return labels;
}

int QuitExitCode() {
  int64_t code = gQuitExitCode;
  return code == kNoQuit ? 0 : static_cast<int>(code);
}

void Quit(int exitCode) {
  RequestQuit(exitCode);
  throw QuitSignal{exitCode};
}

int LaunchProcedure(std::string_view name, ValueList args) {
  std::function<void()> body = procedureBody(name, std::move(args));
  if (!body) {
    raiseNoProcedure(name);
    return 0;
  }
  auto state = std::make_shared<Thread::State>();
  int id = prepareRun(*state, std::move(body), name);
  try {
    std::thread(runThread, state, id, ErrorBlock()).detach();
  } catch (const std::system_error&) {
    abandonRun(*state);
    return 0;  // the system refused a new thread
  }
  markLaunched(*state);
  return id;
}

Thread::Thread() : state_(std::make_shared<State>()) {}

Thread::~Thread() {
  setInterval(std::nullopt);
  if (!worker_.joinable()) return;
  if (worker_.get_id() == std::this_thread::get_id()) {
    worker_.detach();  // the body destroys its own thread object; the state outlives it
  } else {
    worker_.join();
  }
}

void Thread::joinFinished() {
  if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

bool Thread::start(std::function<void()> body) { return launch(std::move(body), {}); }

bool Thread::launch(std::function<void()> body, std::string_view name) {
  if (active()) return false;
  joinFinished();  // a thread that decided to end may still be running its exit hooks
  int id = prepareRun(*state_, std::move(body), name);
  try {
    worker_ = std::thread(runThread, state_, id, ErrorBlock());
  } catch (const std::system_error&) {
    abandonRun(*state_);
    return false;
  }
  markLaunched(*state_);
  return true;
}

bool Thread::start(std::string_view name, ValueList args) {
  std::function<void()> body = procedureBody(name, std::move(args));
  if (!body) {
    raiseNoProcedure(name);
    return false;
  }
  return launch(std::move(body), name);
}

void Thread::setInterval(std::optional<int> hundredths) {
  std::lock_guard lock(state_->mutex);
  if (hundredths && *hundredths > 0) {
    state_->interval = hundredths;
  } else {
    state_->interval.reset();
  }
  state_->changed.notify_all();
}

std::optional<int> Thread::interval() const {
  std::lock_guard lock(state_->mutex);
  return state_->interval;
}

bool Thread::active() const {
  std::lock_guard lock(state_->mutex);
  return state_->active;
}

int Thread::threadId() const {
  std::lock_guard lock(state_->mutex);
  return state_->threadId;
}

bool Thread::wait(int hundredths) {
  if (worker_.get_id() == std::this_thread::get_id()) return false;  // the body cannot outwait itself
  {
    std::unique_lock lock(state_->mutex);
    auto ended = [&] { return state_->alive == 0; };
    if (hundredths < 0) {
      state_->changed.wait(lock, ended);
    } else if (!state_->changed.wait_for(lock, Hundredths(hundredths), ended)) {
      return false;
    }
  }
  joinFinished();
  return true;
}

void Thread::stop() {
  setInterval(std::nullopt);
  wait();
}

}  // namespace rt
