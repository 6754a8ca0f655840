// An idle program: the program's main window on a data folder of 50 clients,
// left alone, beside plain Qt's main window left alone as long, each in a
// process of its own. Counts the kernel's wake-ups of each process (the
// voluntary and involuntary context switches of all its threads) over
// IDLE_SECONDS (default 60) after a settling pause, and prints them per second.
// A laptop's processor sleeps only while nothing wakes it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/clientfolder.h"
#include "bench/plainmainwindow.h"
#include "bench/smoke.h"
#include "runtime/gui/bridge/program.h"

namespace {

namespace fs = std::filesystem;
const int kClients = bench::Sized(50, 2);
const auto kSettle = std::chrono::seconds(bench::Sized(5, 1));

// Every context switch of every thread of `pid` so far.
long WakeUps(pid_t pid) {
  long total = 0;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("voluntary_ctxt_switches:") || line.starts_with("nonvoluntary_ctxt_switches:"))
        total += std::stol(line.substr(line.find(':') + 1));
  }
  return total;
}

pid_t Start(const std::vector<std::string>& command) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // Quiet: the offscreen platform's notices would bury the figures.
  const int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDOUT_FILENO);
  ::dup2(quiet, STDERR_FILENO);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  std::_Exit(127);
}

// The wake-ups of the process `command` starts, over `idle` once it settled.
long IdleWakeUps(const std::vector<std::string>& command, std::chrono::seconds idle) {
  pid_t pid = Start(command);
  std::this_thread::sleep_for(kSettle);
  const long before = WakeUps(pid);
  std::this_thread::sleep_for(idle);
  const long after = WakeUps(pid);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return after - before;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  if (argc > 1 && std::string(argv[1]) == "--plain") {
    QApplication app(argc, argv);
    bench::PlainMainWindow();
    return QApplication::exec();
  }
  const std::chrono::seconds idle(bench::SizeFromEnvironment("IDLE_SECONDS", 60, 1));
  const fs::path folder = bench::EnterFreshFolder("bench-idle");
  {
    QApplication app(argc, argv);
    rt::gui::RunProgram([&] {
      bench::MakeClientFolder(folder.string() + "/", kClients);
      rt::DbCloseAll();
    });
  }
  // The program's settings of its own, so that nothing of the user's applies.
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  const long program = IdleWakeUps({VARNHOLT_PROGRAM, "--data", folder.string()}, idle);
  const long plain = IdleWakeUps({fs::canonical("/proc/self/exe").string(), "--plain"}, idle);
  const double seconds = static_cast<double>(idle.count());
  std::printf("idle main window for %lld s: wake-ups (context switches of all threads)\n",
              static_cast<long long>(idle.count()));
  std::printf("  program          %8ld  %8.1f a second\n", program, program / seconds);
  std::printf("  plain Qt         %8ld  %8.1f a second\n", plain, plain / seconds);
  std::printf("  beyond plain Qt            %8.1f a second (goal: at most 1)\n", (program - plain) / seconds);
  fs::current_path("/");
  fs::remove_all(folder);
}
