// Mail handed to the desktop's mail program: the library loaded as the
// program loads it, a recording stand-in for xdg-email first on the PATH.
// The stand-in writes each argument it gets, ended by a NUL, and ends with
// the code the test gives it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "plugins/qmxmapi/mailclient.h"
#include "runtime/core/thread.h"
#include "runtime/os/programrun.h"
#include "runtime/os/winapi/dllcall.h"
#include "tests/plugins/smtppeer.h"
#include "tests/support/await.h"

namespace {

namespace fs = std::filesystem;
using rt::os::CallDll;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Args = std::vector<std::string>;

constexpr int32_t kSuccess = 0, kFailure = 2, kLoginFailure = 3, kAttachmentNotFound = 11;

class MailClient : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    root_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "bin");
    setenv("VARNHOLT_MAIL_CONFIG", (root_ / "mail.conf").c_str(), 1);
    // The helpers' wait as the test sets it (none: 30 s), never the user's.
    const char* config = getenv("XDG_CONFIG_HOME");
    savedConfig_ = config ? std::optional<std::string>(config) : std::nullopt;
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    savedPath_ = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (root_ / "bin").c_str(), 1);
    dll_ = rt::os::LoadDll("QMXMAPI.DLL");  // kept, so that its last problem can be asked for
    ASSERT_NE(dll_, 0);
  }
  void TearDown() override {
    if (dll_) rt::os::UnloadDll(dll_);
    setenv("PATH", savedPath_.c_str(), 1);
    savedConfig_ ? setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    unsetenv("VARNHOLT_MAIL_CONFIG");
    fs::remove_all(root_);
  }
  // Puts the stand-in on the PATH; it runs `before`, then ends with `exitCode`.
  void standIn(int exitCode = 0, const std::string& before = "") {
    WriteBytes(root_ / "bin" / "xdg-email",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + (root_ / "record").string() +
                   "'\n" + before + "\nexit " + std::to_string(exitCode) + "\n",
               fs::perms::owner_all);
  }
  // What the stand-in received; empty when it was not called.
  Args received() const {
    Args args;
    const std::string bytes = ReadBytes(root_ / "record");
    for (size_t at = 0, end; (end = bytes.find('\0', at)) != std::string::npos; at = end + 1)
      args.push_back(bytes.substr(at, end - at));
    return args;
  }
  int send(const std::string& subject, const std::string& attachments) {
    return CallDll(dll_, "QmxMapiSendMail",
                   {"box@trelvik.test;CC:copy@agents.test", subject, "ACE files as attachments for\r\nCaf\xE9 Ltd",
                    attachments, 0});
  }
  std::string lastProblem() {
    rt::Value buffer(std::string(1000, ' '));
    const int length = CallDll(dll_, "QmxMapiLastProblem", {rt::os::DllArg::Ref(buffer)});
    return length > 0 ? buffer.text().substr(0, length) : "";
  }

  fs::path root_;
  std::string savedPath_;
  std::optional<std::string> savedConfig_;
  int dll_ = 0;
};

TEST_F(MailClient, TheMailProgramGetsEveryPartOfTheMessageAsItStands) {
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "A1234567.ADT", "data");
  WriteBytes(root_ / "F 'quoted' \"file\".ERG", "reg");
  standIn();
  const std::string subject = "ACE \"Files\" for O'Brien & Co; $HOME `id` caf\xE9";  // Windows-1252
  ASSERT_EQ(send(subject, (root_ / "A1234567.ADT").string() + ";" + (root_ / "F 'quoted' \"file\".ERG").string()),
            kSuccess);
  EXPECT_EQ(received(), (Args{"--utf8", "--subject", "ACE \"Files\" for O'Brien & Co; $HOME `id` caf\xC3\xA9", "--body",
                              "ACE files as attachments for\r\nCaf\xC3\xA9 Ltd", "--cc", "copy@agents.test", "--attach",
                              (root_ / "A1234567.ADT").string(), "--attach",
                              (root_ / "F 'quoted' \"file\".ERG").string(), "box@trelvik.test"}));
}

TEST_F(MailClient, WhichWayMailGoesFollowsTheSettingsFile) {
  struct Case {
    const char* what;
    const char* settings;  // nullptr: no mail.conf
    bool standIn;          // xdg-email on the PATH
    int32_t code;
    bool handed;              // the stand-in received the message
    const char* problemPart;  // in the library's problem text
  };
  const Case cases[] = {
      {"mailclient set", "transport = mailclient\n", true, kSuccess, true, ""},
      {"no settings file", nullptr, true, kSuccess, true, ""},
      {"no settings file, no xdg-email", nullptr, false, kLoginFailure, false, "xdg-utils"},
      {"a settings file without transport keeps smtp", "server = 127.0.0.1\nport = 1\ntls = none\nfrom = a@b.test\n",
       true, kFailure, false, ""},
      {"an unknown transport", "transport = carrier pigeon\n", true, kLoginFailure, false, "transport"},
  };
  WriteBytes(root_ / "A1234567.ADT", "data");
  for (const Case& c : cases) {
    fs::remove(root_ / "mail.conf");
    fs::remove(root_ / "record");
    fs::remove(root_ / "bin" / "xdg-email");
    if (c.settings) WriteBytes(root_ / "mail.conf", c.settings);
    if (c.standIn) standIn();
    EXPECT_EQ(send("ACE Files", (root_ / "A1234567.ADT").string()), c.code) << c.what;
    EXPECT_EQ(!received().empty(), c.handed) << c.what;
    EXPECT_NE(lastProblem().find(c.problemPart), std::string::npos) << c.what << ": " << lastProblem();
  }
}

// The library's problem reaches the program in its own letters (Windows-1252),
// here the name of a settings file in an accented folder.
TEST_F(MailClient, AProblemNamingAnAccentedFileReachesTheProgramInItsLetters) {
  fs::create_directories(root_ / "A\xC3\xB1o");
  setenv("VARNHOLT_MAIL_CONFIG", (root_ / "A\xC3\xB1o" / "mail.conf").c_str(), 1);
  WriteBytes(root_ / "A\xC3\xB1o" / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "A1234567.ADT", "data");
  EXPECT_EQ(send("ACE Files", (root_ / "A1234567.ADT").string()), kLoginFailure);  // no xdg-email
  EXPECT_NE(lastProblem().find(root_.string() + "/A\xF1o/mail.conf"), std::string::npos) << lastProblem();
}

TEST_F(MailClient, ARefusalOrAMissingFileIsAFailedSend) {
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "A1234567.ADT", "data");
  standIn(3);
  EXPECT_EQ(send("ACE Files", (root_ / "A1234567.ADT").string()), kFailure);
  EXPECT_NE(lastProblem().find("ended with 3"), std::string::npos) << lastProblem();
  fs::remove(root_ / "record");
  standIn(0);
  EXPECT_EQ(send("ACE Files", (root_ / "missing.ADT").string()), kAttachmentNotFound);
  EXPECT_TRUE(received().empty()) << "nothing handed on without its file";
}

// On a loaded desktop xdg-email answers late: the answer is waited for, and
// only a stand-in still running after the helpers' wait (helper_wait of
// varnholt.conf, shortened here) has handed the message over.
TEST_F(MailClient, ALateAnswerIsWaitedForAndOnlyRunningOnPastTheWaitIsAHandOver) {
  struct Case {
    const char* what;
    const char* before;      // what the stand-in does before it ends
    int exitCode;
    const char* helperWait;  // nullptr: no varnholt.conf
    int32_t code;
  };
  const Case cases[] = {
      {"refused late", "/bin/sleep 1", 3, nullptr, kFailure},
      {"taken late", "/bin/sleep 1", 0, nullptr, kSuccess},
      {"running on past the wait", "/bin/sleep 2", 3, "0.3", kSuccess},
      {"refused within a shortened wait", "/bin/sleep 1", 3, "5", kFailure},
  };
  const fs::path settings = root_ / "config" / "varnholt";
  fs::create_directories(settings);
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "A1234567.ADT", "data");
  for (const Case& c : cases) {
    fs::remove(settings / "varnholt.conf");
    if (c.helperWait) WriteBytes(settings / "varnholt.conf", std::string("helper_wait = ") + c.helperWait);
    standIn(c.exitCode, c.before);
    EXPECT_EQ(send("ACE Files", (root_ / "A1234567.ADT").string()), c.code) << c.what;
    if (c.code == kFailure) {
      EXPECT_NE(lastProblem().find("ended with 3"), std::string::npos) << lastProblem();
    }
  }
}

// A child of this process that has not ended.
struct LiveChild {
  pid_t pid;
  bool copyOfThisProgram;  // a fork that runs no other program (yet)
};

std::vector<LiveChild> LiveChildren() {
  std::vector<LiveChild> children;
  const fs::path self = fs::read_symlink("/proc/self/exe");
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state ppid ...": the name may hold blanks and parentheses.
    const std::string stat = ReadBytes(entry.path() / "stat");
    std::istringstream after(stat.substr(std::min(stat.rfind(')') + 1, stat.size())));
    char state = 0;
    pid_t parent = 0;
    if (!(after >> state >> parent) || parent != getpid() || state == 'Z' || state == 'X') continue;
    std::error_code error;
    children.push_back({std::stoi(name), fs::read_symlink(entry.path() / "exe", error) == self});
  }
  return children;
}

// Ends `standIn` and every child left, and reaps them: a child's orphans
// come to this process as it ends.
void EndChildren(pid_t standIn) {
  kill(standIn, SIGKILL);
  rt::testing::AwaitTrue([] {
    for (const LiveChild& child : LiveChildren()) kill(child.pid, SIGKILL);
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    return LiveChildren().empty();
  });
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// The program's end, at any moment of a hand-over to a mail program that
// runs on (a stand-in that never ends), ends the hand-over's wait and its
// watcher, a copy of the program, within a second: the end asked for before
// the hand-over (a quit requested before the program's wait scope), then
// at moments from at once to after the stand-in has started. The watcher
// no longer waits out the helpers' wait (30 s) after the program has gone.
// This process takes in its descendants' orphans meanwhile (a subreaper),
// so that the watcher, which is no child of the program, is seen.
TEST_F(MailClient, TheProgramsEndEndsTheHandOverAndItsWatcherWithinASecondWhenever) {
  using namespace std::chrono_literals;
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "A1234567.ADT", "data");
  const fs::path started = root_ / "started";
  standIn(0, "echo $$ > '" + started.string() + "'\nexec /bin/sleep 600");
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove(started);
    const bool endFirst = run == 0;
    rt::ClearQuitRequest();
    if (endFirst) rt::RequestQuit(0);
    auto ended = std::chrono::steady_clock::now();
    std::promise<void> scopeMade;
    auto send = std::async(std::launch::async, [&] {
      const rt::os::HelperWaitScope scope;  // as the program makes it around the call
      scopeMade.set_value();
      return this->send("ACE Files", (root_ / "A1234567.ADT").string());
    });
    scopeMade.get_future().wait();
    if (!endFirst) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * (run - 1)));  // the moment of the end
      ended = std::chrono::steady_clock::now();
      rt::os::EndHelperWaits();
    }
    const auto bound = ended + 1s;
    EXPECT_EQ(send.wait_until(bound), std::future_status::ready) << "the hand-over went on after the end";
    EXPECT_TRUE(rt::testing::AwaitTrue([] {
      const std::vector<LiveChild> children = LiveChildren();
      return std::none_of(children.begin(), children.end(), [](const LiveChild& c) { return c.copyOfThisProgram; });
    }, std::chrono::duration_cast<std::chrono::milliseconds>(bound - std::chrono::steady_clock::now())))
        << "a copy of the program was left after the end";
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return ReadBytes(started).find('\n') != std::string::npos; }))
        << "the mail program's stand-in did not start";
    EndChildren(std::stoi(ReadBytes(started)));
    EXPECT_EQ(send.get(), kSuccess) << "the mail program runs on: the message is handed over";
  }
  rt::ClearQuitRequest();
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
