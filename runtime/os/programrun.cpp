#include "runtime/os/programrun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <sstream>

#include "runtime/core/thread.h"
#include "runtime/os/settings.h"

extern char** environ;

namespace rt::os {
namespace {

constexpr std::chrono::seconds kDefaultHelperWait{30};

// What the watcher process reports through its pipe.
struct Report {
  ProgramRun::Outcome outcome;
  int exitCode;
};

// The signals that end the waits of a HelperWaitScope's thread; every copy
// of this code in the process takes the same ones. The program's end ends
// every wait; a close ends only the waits for a helper program, which goes
// on by itself, and leaves a transfer to run on until the end is decided.
int EndSignal() { return SIGRTMIN + 4; }
int CloseSignal() { return SIGRTMIN + 5; }

sigset_t SignalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}
sigset_t ScopeSignals() { return SignalSet({EndSignal(), CloseSignal()}); }

std::mutex gScopesMutex;
std::vector<pid_t> gWaitingThreads;  // guarded by gScopesMutex: the threads within a scope
thread_local int tScopeDepth = 0;

void SendSignal(pid_t thread, int signal) { syscall(SYS_tgkill, getpid(), thread, signal); }

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Closes the descriptors from `first` to `last`. Async-signal-safe.
void CloseRange(unsigned first, unsigned last) {
  if (first > last || close_range(first, last, 0) == 0) return;
  // Kernels before 5.9 have no close_range.
  const long open = sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd <= std::min<long>(last, open - 1); ++fd) close(static_cast<int>(fd));
}

// Starts the program with a signal mask and SIGPIPE as a new process has them.
[[noreturn]] void ExecHelper(const char* path, char* const* argv) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  const int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, STDIN_FILENO);
  execve(path, argv, environ);
  _exit(127);
}

// Waits up to `ms` for the caller to let go of the report pipe's reading
// end: true once it has. Async-signal-safe.
bool CallerStoppedListening(int reportFd, int ms) {
  pollfd writer{reportFd, 0, 0};  // a pipe's writing end with no reader left polls as an error
  return poll(&writer, 1, ms) > 0 && (writer.revents & POLLERR) != 0;
}

// In the watcher (a copy of a possibly threaded process): only calls that
// are safe after fork. Starts the program and reports how it went by the
// deadline; a program still running is left to init. A caller that stopped
// listening (the program's end cut its wait short, or the program is gone)
// ends the watch at once: a copy of the program waiting on would outlive it.
[[noreturn]] void Watch(const char* path, char* const* argv, int reportFd, int64_t deadlineMs) {
  signal(SIGPIPE, SIG_IGN);  // a caller that stopped listening is no reason to die
  Report report{ProgramRun::Outcome::kNotStarted, -1};
  const pid_t pid = fork();
  if (pid == 0) ExecHelper(path, argv);
  if (pid > 0) {
    report.outcome = ProgramRun::Outcome::kRunning;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        report = {ProgramRun::Outcome::kEnded, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
        break;
      }
      if (NowMs() >= deadlineMs) break;
      if (CallerStoppedListening(reportFd, 10)) _exit(0);
    }
  }
  (void)!write(reportFd, &report, sizeof report);
  _exit(0);
}

// Makes the watcher: a first copy lets go of every descriptor but the
// report pipe's and the standard ones at once, makes the watcher and ends,
// so that the watcher is not the caller's child. False when no copy could be made.
bool StartWatcher(const char* path, char* const* argv, int reportFd, int64_t deadlineMs) {
  const pid_t first = fork();
  if (first < 0) return false;
  if (first == 0) {
    CloseRange(STDERR_FILENO + 1, reportFd - 1);
    CloseRange(reportFd + 1, ~0U);
    if (fork() == 0) Watch(path, argv, reportFd, deadlineMs);
    _exit(0);
  }
  while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
  }
  return true;
}

// Waits for the watcher's report until `deadlineMs`; kRunning when the end
// or a close came first, kNotStarted when no report came.
Report AwaitReport(int reportFd, int64_t deadlineMs) {
  const sigset_t endOrClose = ScopeSignals();
  const int endFd = signalfd(-1, &endOrClose, SFD_CLOEXEC | SFD_NONBLOCK);
  pollfd ready[] = {{reportFd, POLLIN, 0}, {endFd, POLLIN, 0}};
  Report report{ProgramRun::Outcome::kNotStarted, -1};
  for (int64_t left; (left = deadlineMs - NowMs()) > 0;) {
    const int count = poll(ready, 2, static_cast<int>(left));
    if (count < 0 && errno == EINTR) continue;
    if (count > 0 && ready[0].revents != 0) {
      if (read(reportFd, &report, sizeof report) != sizeof report) report = {ProgramRun::Outcome::kNotStarted, -1};
    } else if (count > 0) {
      report = {ProgramRun::Outcome::kRunning, -1};  // the program ends: the helper goes on by itself
    }
    break;
  }
  if (endFd >= 0) close(endFd);
  return report;
}

}  // namespace

HelperWaitScope::HelperWaitScope() {
  if (tScopeDepth++ > 0) return;
  const sigset_t scopeSignals = ScopeSignals();
  pthread_sigmask(SIG_BLOCK, &scopeSignals, &maskBefore_);
  std::lock_guard lock(gScopesMutex);
  gWaitingThreads.push_back(gettid());
  // A quit requested before EndHelperWaits found this thread.
  if (QuitRequested()) SendSignal(gettid(), EndSignal());
}

HelperWaitScope::~HelperWaitScope() {
  if (--tScopeDepth > 0) return;
  // Under the lock: no end signal comes between taking the pending ones and
  // the mask's return, which would deliver it.
  std::lock_guard lock(gScopesMutex);
  std::erase(gWaitingThreads, gettid());
  const sigset_t scopeSignals = ScopeSignals();
  const timespec now{0, 0};
  while (sigtimedwait(&scopeSignals, nullptr, &now) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
}

void EndHelperWaits() {
  std::lock_guard lock(gScopesMutex);
  for (pid_t thread : gWaitingThreads) SendSignal(thread, EndSignal());
}

namespace {

// Sends `signal` to `thread` when it is within a scope: outside one the
// signal is not blocked and would end the process.
void SignalWaitingThread(pid_t thread, int signal) {
  std::lock_guard lock(gScopesMutex);
  if (std::find(gWaitingThreads.begin(), gWaitingThreads.end(), thread) != gWaitingThreads.end())
    SendSignal(thread, signal);
}

}  // namespace

void EndHelperProgramWaitsOf(pid_t thread) { SignalWaitingThread(thread, CloseSignal()); }

void EndHelperWaitsOf(pid_t thread) { SignalWaitingThread(thread, EndSignal()); }

int HelperWaitEndDescriptor() {
  // Only a scope blocks the signal; elsewhere it never comes. It stays
  // pending for the waits after this one: the scope takes it at its end.
  const sigset_t endSet = SignalSet({EndSignal()});
  return signalfd(-1, &endSet, SFD_CLOEXEC | SFD_NONBLOCK);
}

std::chrono::milliseconds DesktopHelperWait() {
  const std::string text = Setting("varnholt.conf", "helper_wait");
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Past a day a wait is a typing slip, not a patience anyone asked for.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0 || seconds > 86400)
    return kDefaultHelperWait;
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

std::string FindExecutable(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : std::string();
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    if (folder.empty()) continue;  // never the current folder by accident
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ProgramRun RunProgramFor(const std::string& program, const std::vector<std::string>& args,
                         std::chrono::milliseconds limit) {
  const std::string path = FindExecutable(program);
  if (path.empty()) return {};
  // Everything the copies need is made before the fork.
  std::vector<std::string> texts = {program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const int64_t deadline = NowMs() + limit.count();
  const bool started = StartWatcher(path.c_str(), argv.data(), pipeFds[1], deadline);
  close(pipeFds[1]);
  // The watcher reports by the deadline; a second more covers its own start.
  Report report = started ? AwaitReport(pipeFds[0], deadline + 1000) : Report{ProgramRun::Outcome::kNotStarted, -1};
  close(pipeFds[0]);
  if (report.outcome == ProgramRun::Outcome::kEnded && report.exitCode == 127)
    report.outcome = ProgramRun::Outcome::kNotStarted;  // execve failed
  return {report.outcome, report.exitCode};
}

}  // namespace rt::os
