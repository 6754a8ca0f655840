#include "runtime/os/programrun.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <string>
#include <utility>

#include "runtime/core/thread.h"
#include "runtime/os/file.h"
#include "runtime/os/wholefilelock.h"
#include "tests/runtime/os/tempfolder.h"
#include "tests/support/await.h"
#include "tests/support/childprocess.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rt::os::ProgramRun;
using Outcome = ProgramRun::Outcome;

std::string ReadAll(const std::string& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class RunProgramFor : public rt::testing::TempFolder {
 protected:
  // A stand-in helper: a shell script that runs `body`.
  std::string helper(const std::string& body) {
    const std::string script = path("helper" + std::to_string(++helpers_));
    std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(script, fs::perms::owner_all);
    return script;
  }
  // A stand-in that writes its process id to `started`, then waits until
  // `go` is there (20 s at most) and ends with `exitCode`.
  std::string helperAwaitingGo(int exitCode) {
    return helper("echo $$ > " + path("started") + "\nfor i in $(seq 400); do [ -e " + path("go") +
                  " ] && break; sleep 0.05; done\nexit " + std::to_string(exitCode));
  }
  // A program whose start fails: its interpreter is not there.
  std::string unrunnable() {
    const std::string script = helper("exit 0");
    std::ofstream(script) << "#!/no/such/shell\n";
    return script;
  }
  bool awaitStarted() {
    return rt::testing::AwaitTrue([this] { return ReadAll(path("started")).find('\n') != std::string::npos; });
  }
  pid_t startedHelper() { return std::stoi(ReadAll(path("started"))); }
  void letGo() { std::ofstream(path("go")).put('\n'); }
  int helpers_ = 0;
};

TEST_F(RunProgramFor, TellsHowTheHelperWentAndLeavesNothingToReap) {
  struct Case {
    const char* what;
    std::string program;
    std::chrono::milliseconds limit;
    Outcome outcome;
    int exitCode;
    bool handedOver;
  };
  const Case cases[] = {
      {"hands the work on", helper("exit 0"), 10s, Outcome::kEnded, 0, true},
      {"refuses it", helper("exit 3"), 10s, Outcome::kEnded, 3, false},
      {"refuses it late", helper("sleep 0.5; exit 3"), 10s, Outcome::kEnded, 3, false},
      {"runs on past the wait", helper("exec sleep 2"), 300ms, Outcome::kRunning, -1, true},
      {"is not there", path("missing"), 10s, Outcome::kNotStarted, -1, false},
      {"cannot run", unrunnable(), 10s, Outcome::kNotStarted, 127, false},
      // A helper that crashed or was killed took nothing over.
      {"is killed", helper("kill -KILL $$"), 10s, Outcome::kEnded, 128 + SIGKILL, false},
      {"crashes", helper("kill -SEGV $$"), 10s, Outcome::kEnded, 128 + SIGSEGV, false},
  };
  for (const Case& c : cases) {
    const ProgramRun run = rt::os::RunProgramFor(c.program, {}, c.limit);
    EXPECT_EQ(run.outcome, c.outcome) << c.what;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    EXPECT_EQ(run.handedOver(), c.handedOver) << c.what;
    // Neither the watcher nor a helper left running is this process's child.
    const pid_t child = waitpid(-1, nullptr, WNOHANG);
    const int error = errno;
    EXPECT_EQ(child, -1) << c.what;
    EXPECT_EQ(error, ECHILD) << c.what;
  }
}

TEST_F(RunProgramFor, TheHelperGetsItsArgumentsAsGivenAndNoBlockedSignal) {
  const rt::os::HelperWaitScope scope;  // blocks the signal that ends its waits
  const std::string quote = "it's \"$HOME\"; `x`";
  EXPECT_EQ(rt::os::RunProgramFor(helper("printf '%s\\n' \"$@\" > " + path("args")), {quote, "-n"}, 10s).outcome,
            Outcome::kEnded);
  EXPECT_EQ(ReadAll(path("args")), quote + "\n-n\n");
  // Not a shell, which clears the mask itself.
  const std::string masks = path("masks");
  std::ofstream(masks) << "#!/usr/bin/python3\n"
                       << "print([l for l in open('/proc/self/status') if l.startswith('SigBlk')][0], end='', "
                       << "file=open('" << path("mask") << "', 'w'))\n";
  fs::permissions(masks, fs::perms::owner_all);
  EXPECT_EQ(rt::os::RunProgramFor(masks, {}, 10s).outcome, Outcome::kEnded);
  EXPECT_EQ(ReadAll(path("mask")), "SigBlk:\t0000000000000000\n");
}

// A table's open holds the whole-file lock of its open file description: a
// copy of the program's descriptors in the watcher would keep it after the
// program closed the table, and refuse another copy's exclusive open; so
// whether the watcher's report pipe is numbered above the table's descriptor
// or below it (descriptors freed below the table's, which the pipe takes).
TEST_F(RunProgramFor, ATableClosedWhileTheHelperRunsOpensExclusivelyInAnotherProcess) {
  const std::string table = path("TABLE.DBF");
  std::ofstream(table) << "data";
  auto exclusiveOpen = [&table] {
    return rt::testing::ExitCodeInChild([&table] {
      rt::os::File other = rt::os::File::Open(table, true);
      _exit(other.valid() && rt::os::TryWholeFileLock(other, rt::os::LockKind::Write) ? 0 : 1);
    });
  };
  for (const bool pipeBelow : {false, true}) {
    SCOPED_TRACE(pipeBelow ? "the report pipe below the table" : "the report pipe above the table");
    int freed[2] = {-1, -1};
    if (pipeBelow) {
      ASSERT_EQ(pipe(freed), 0);
    }
    rt::os::File open = rt::os::File::Open(table, true);
    ASSERT_TRUE(open.valid());
    if (pipeBelow) {
      ASSERT_GT(open.descriptor(), freed[1]);
      close(freed[0]);
      close(freed[1]);
    }
    ASSERT_TRUE(rt::os::TryWholeFileLock(open, rt::os::LockKind::Read));
    ASSERT_EQ(exclusiveOpen(), 1) << "the whole-file lock is not taken here: the case cannot be shown";
    fs::remove(path("started"));
    fs::remove(path("go"));
    auto run = std::async(std::launch::async, [&] { return rt::os::RunProgramFor(helperAwaitingGo(0), {}, 20s); });
    ASSERT_TRUE(awaitStarted()) << "the helper did not start";
    open.close();
    EXPECT_EQ(exclusiveOpen(), 0) << "the closed table was still held while the helper ran";
    letGo();
    EXPECT_EQ(run.get().outcome, Outcome::kEnded);
  }
}

// The number of descriptors this process has open.
size_t OpenDescriptors() {
  return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

// Every wait, however it ends, gives back the descriptors it made.
TEST_F(RunProgramFor, AWaitLeavesNoDescriptorOpen) {
  const std::string quick = helper("exit 0"), slow = helper("exec sleep 2");
  rt::os::RunProgramFor(quick, {}, 10s);  // what a first run makes once
  const size_t before = OpenDescriptors();
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(rt::os::RunProgramFor(quick, {}, 10s).outcome, Outcome::kEnded);
    EXPECT_EQ(rt::os::RunProgramFor(slow, {}, 100ms).outcome, Outcome::kRunning);
    EXPECT_EQ(rt::os::RunProgramFor(path("missing"), {}, 10s).outcome, Outcome::kNotStarted);
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

// The program's end cuts the wait short, and so does a close of the main
// window; the helper goes on by itself. A transfer's wait (a plugin's send)
// the close leaves running: only the program's end, once decided, cuts it.
TEST_F(RunProgramFor, TheProgramsEndOrACloseEndsTheWaitAtOnceAndTheHelperGoesOn) {
  const struct {
    const char* what;
    std::function<void(pid_t thread)> end;
    bool transferCut;
  } cases[] = {
      {"the program's end", [](pid_t) { rt::os::EndHelperWaits(); }, true},
      {"a close", [](pid_t thread) { rt::os::EndHelperProgramWaitsOf(thread); }, false},
  };
  for (const auto& c : cases) {
    fs::remove(path("started"));
    std::promise<pid_t> scopeMade;
    auto run = std::async(std::launch::async, [&] {
      const rt::os::HelperWaitScope scope;
      scopeMade.set_value(gettid());
      const Outcome outcome = rt::os::RunProgramFor(helperAwaitingGo(3), {}, 20s).outcome;
      const int transferEnd = rt::os::HelperWaitEndDescriptor();
      pollfd ended{transferEnd, POLLIN, 0};
      const bool transferCut = poll(&ended, 1, 0) > 0;
      close(transferEnd);
      return std::pair{outcome, transferCut};
    });
    const pid_t thread = scopeMade.get_future().get();
    ASSERT_TRUE(awaitStarted()) << c.what << ": the helper did not start";
    c.end(thread);
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready) << "the wait went on after " << c.what;
    const auto [outcome, transferCut] = run.get();
    EXPECT_EQ(outcome, Outcome::kRunning) << c.what;
    EXPECT_EQ(transferCut, c.transferCut) << c.what;
    EXPECT_EQ(kill(startedHelper(), SIGTERM), 0) << c.what << ": the helper did not go on";
  }
}

// A scope made once a quit was requested ends each of its waits at once; a
// wait after the scope is not touched.
TEST_F(RunProgramFor, AnEndedScopeEndsItsLaterWaitsToo) {
  const std::string answersLate = helper("sleep 0.3; exit 4");
  rt::ClearQuitRequest();
  rt::RequestQuit(0);
  {
    const rt::os::HelperWaitScope scope;
    EXPECT_EQ(rt::os::RunProgramFor(answersLate, {}, 20s).outcome, Outcome::kRunning);
    EXPECT_EQ(rt::os::RunProgramFor(answersLate, {}, 20s).outcome, Outcome::kRunning);
  }
  rt::ClearQuitRequest();
  EXPECT_EQ(rt::os::RunProgramFor(answersLate, {}, 20s).exitCode, 4);
}

}  // namespace
