#include "runtime/os/programrun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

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

int64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// In the watcher (a child of a possibly threaded process): only calls that
// are safe after fork. Starts the program and reports how it went by the
// deadline; a program still running is left to init.
[[noreturn]] void Watch(const char* path, char* const* argv, int reportFd, int64_t deadlineMs) {
  Report report{ProgramRun::Outcome::kNotStarted, -1};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, STDIN_FILENO);
    execve(path, argv, environ);
    _exit(127);
  }
  if (pid > 0) {
    report.outcome = ProgramRun::Outcome::kRunning;
    for (;;) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        report = {ProgramRun::Outcome::kEnded, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
        break;
      }
      if (NowMs() >= deadlineMs) break;
      const timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
  }
  (void)!write(reportFd, &report, sizeof report);
  _exit(0);
}

}  // namespace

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
  // Everything the child needs is made before the fork.
  std::vector<std::string> texts = {program};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const int64_t deadline = NowMs() + limit.count();
  const pid_t watcher = fork();
  if (watcher == 0) {
    close(pipeFds[0]);
    Watch(path.c_str(), argv.data(), pipeFds[1], deadline);
  }
  close(pipeFds[1]);
  Report report{ProgramRun::Outcome::kNotStarted, -1};
  if (watcher > 0) {
    pollfd ready{pipeFds[0], POLLIN, 0};
    // The watcher reports by the deadline; a second more covers its own start.
    if (poll(&ready, 1, static_cast<int>(limit.count()) + 1000) != 1) kill(watcher, SIGKILL);
    else if (read(pipeFds[0], &report, sizeof report) != sizeof report) report = {ProgramRun::Outcome::kNotStarted, -1};
    waitpid(watcher, nullptr, 0);
  }
  close(pipeFds[0]);
  if (report.outcome == ProgramRun::Outcome::kEnded && report.exitCode == 127)
    report.outcome = ProgramRun::Outcome::kNotStarted;  // execve failed
  return {report.outcome, report.exitCode};
}

}  // namespace rt::os
