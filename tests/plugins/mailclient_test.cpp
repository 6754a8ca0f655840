// Mail handed to the desktop's mail program: the library loaded as the
// program loads it, a recording stand-in for xdg-email first on the PATH.
// The stand-in writes each argument it gets, ended by a NUL, and ends with
// the code the test gives it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

constexpr int32_t kSuccess = 0, kFailure = 2, kLoginFailure = 3, kAttachmentNotFound = 11,
                  kAttachmentOpenFailure = 12;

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
    // The copies handed to the mail program go to the test's own runtime folder.
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    savedRuntime_ = runtime ? std::optional<std::string>(runtime) : std::nullopt;
    runtime_ = root_ / "runtime";
    fs::create_directories(runtime_);
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    dll_ = rt::os::LoadDll("QMXMAPI.DLL");  // kept, so that its last problem can be asked for
    ASSERT_NE(dll_, 0);
  }
  void TearDown() override {
    if (dll_) rt::os::UnloadDll(dll_);
    setenv("PATH", savedPath_.c_str(), 1);
    savedConfig_ ? setenv("XDG_CONFIG_HOME", savedConfig_->c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    savedRuntime_ ? setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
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

  // Every file left under `folder` (the copies), relative to it.
  static std::vector<std::string> filesUnder(const fs::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
    return files;
  }

  fs::path root_;
  fs::path runtime_;  // XDG_RUNTIME_DIR
  std::string savedPath_;
  std::optional<std::string> savedConfig_, savedRuntime_;
  int dll_ = 0;
};

// `copy`, an attachment handed to the mail program, is a private copy: a
// plain file named `name` holding `bytes`, in a folder of its own under
// `parent` that only the user may enter.
void ExpectPrivateCopy(const fs::path& copy, const fs::path& parent, const std::string& name, const std::string& bytes) {
  EXPECT_EQ(copy.filename(), name);
  EXPECT_EQ(copy.parent_path().parent_path(), parent) << copy;
  EXPECT_TRUE(copy.parent_path().filename().string().starts_with("varnholt-mail-")) << copy;
  EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all) << copy;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy))) << copy;
  EXPECT_EQ(ReadBytes(copy), bytes) << copy;
}

TEST_F(MailClient, TheMailProgramGetsEveryPartOfTheMessageAsItStands) {
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "A1234567.ADT", "data");
  WriteBytes(root_ / "F 'quoted' \"file\".ERG", "reg");
  standIn();
  const std::string subject = "ACE \"Files\" for O'Brien & Co; $HOME `id` caf\xE9";  // Windows-1252
  ASSERT_EQ(send(subject, (root_ / "A1234567.ADT").string() + ";" + (root_ / "F 'quoted' \"file\".ERG").string()),
            kSuccess);
  const Args args = received();
  ASSERT_EQ(args.size(), 12u);
  const fs::path adtCopy = args[8], ergCopy = args[10];
  EXPECT_EQ(args, (Args{"--utf8", "--subject", "ACE \"Files\" for O'Brien & Co; $HOME `id` caf\xC3\xA9", "--body",
                        "ACE files as attachments for\r\nCaf\xC3\xA9 Ltd", "--cc", "copy@agents.test", "--attach",
                        adtCopy.string(), "--attach", ergCopy.string(), "box@trelvik.test"}));
  // The files go as private copies, in one folder, each under its own name.
  ExpectPrivateCopy(adtCopy, runtime_, "A1234567.ADT", "data");
  ExpectPrivateCopy(ergCopy, runtime_, "F 'quoted' \"file\".ERG", "reg");
  EXPECT_EQ(adtCopy.parent_path(), ergCopy.parent_path());
}

// The data folder is shared: another user may put a symbolic link at a data
// file's name, to a private file of this user or to nothing. The mail
// program is handed no copy of what it names, nor of a pipe (never waited
// on), nor of the good file before it: nothing is handed, no copy is left,
// and the problem names the file.
TEST_F(MailClient, ALinkOrAPipeAtAFilesNameIsRefusedAndNothingIsHanded) {
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  standIn();
  fs::create_directories(root_ / "other");
  WriteBytes(root_ / "other" / "notes.txt", "another user's private notes", fs::perms::owner_read | fs::perms::owner_write);
  WriteBytes(root_ / "A7654321.ADT", "a good file");
  const struct {
    const char* what;
    std::function<void(const fs::path&)> put;
    std::string why;
  } kinds[] = {
      {"a link to a private file elsewhere", [&](const fs::path& at) { fs::create_symlink(root_ / "other" / "notes.txt", at); },
       "is a symbolic link, and the program sends no file through one"},
      {"a dangling link", [&](const fs::path& at) { fs::create_symlink(root_ / "other" / "none.txt", at); },
       "is a symbolic link, and the program sends no file through one"},
      {"a named pipe", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "is no plain file"},
  };
  for (const char* name : {"A1234567.ADT", "F1234567.ERG"}) {
    for (const auto& kind : kinds) {
      SCOPED_TRACE(std::string(kind.what) + " at " + name);
      const fs::path at = root_ / name;
      fs::remove(at);
      kind.put(at);
      EXPECT_EQ(send("ACE Files", (root_ / "A7654321.ADT").string() + ";" + at.string()), kAttachmentOpenFailure);
      EXPECT_EQ(lastProblem(), "The file " + at.string() + " to attach " + kind.why + ": nothing was sent.");
      EXPECT_TRUE(received().empty()) << "nothing handed to the mail program";
      EXPECT_EQ(filesUnder(runtime_), std::vector<std::string>{}) << "no copy left";
      EXPECT_EQ(ReadBytes(root_ / "other" / "notes.txt"), "another user's private notes");
    }
  }
}

// The mail program reads what it is handed when the user sends, a while
// after: a link another user puts at the data file's name by then reaches
// nothing of it, since it was handed a copy made as the file was opened.
TEST_F(MailClient, ALinkPutAtTheNameAfterTheHandOverReachesNothingTheMailProgramReads) {
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  WriteBytes(root_ / "other.txt", "another user's private notes", fs::perms::owner_read | fs::perms::owner_write);
  WriteBytes(root_ / "A1234567.ADT", "data");
  standIn();
  ASSERT_EQ(send("ACE Files", (root_ / "A1234567.ADT").string()), kSuccess);
  fs::remove(root_ / "A1234567.ADT");
  fs::create_symlink(root_ / "other.txt", root_ / "A1234567.ADT");
  const Args args = received();
  ASSERT_EQ(args.size(), 10u);
  ExpectPrivateCopy(args[8], runtime_, "A1234567.ADT", "data");
}

// The copies go under $XDG_RUNTIME_DIR, else under the temporary folder;
// two files of one name each keep it; a mail the mail program did not take
// leaves none. A data folder reached through a linked folder sends as ever.
TEST_F(MailClient, WhereTheCopiesGoAndWhenTheyAreRemoved) {
  WriteBytes(root_ / "mail.conf", "transport = mailclient\n");
  fs::create_directories(root_ / "tmp");
  for (const char* folder : {"one", "two"}) {
    fs::create_directories(root_ / folder);
    WriteBytes(root_ / folder / "A1234567.ADT", std::string("data of ") + folder);
  }
  fs::create_directory_symlink(root_ / "two", root_ / "linked");
  const std::string both = (root_ / "one" / "A1234567.ADT").string() + ";" + (root_ / "linked" / "A1234567.ADT").string();
  const char* savedTmp = getenv("TMPDIR");
  setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  const struct {
    const char* what;
    std::optional<fs::path> runtime;  // none: XDG_RUNTIME_DIR unset
    fs::path parent;
  } cases[] = {
      {"the runtime folder", runtime_, runtime_},
      {"no runtime folder", std::nullopt, root_ / "tmp"},
      {"a runtime folder that is missing", root_ / "missing", root_ / "tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.runtime ? setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    standIn();
    ASSERT_EQ(send("ACE Files", both), kSuccess);
    const Args args = received();
    ASSERT_EQ(args.size(), 12u);
    ExpectPrivateCopy(args[8], c.parent, "A1234567.ADT", "data of one");
    const fs::path second = args[10];
    EXPECT_EQ(second.filename(), "A1234567.ADT");
    EXPECT_EQ(second.parent_path().parent_path(), fs::path(args[8]).parent_path()) << "a folder of its own inside";
    EXPECT_EQ(ReadBytes(second), "data of two");
    fs::remove_all(fs::path(args[8]).parent_path());

    standIn(3);
    EXPECT_EQ(send("ACE Files", both), kFailure);
    EXPECT_EQ(filesUnder(c.parent), std::vector<std::string>{}) << "the mail program took no mail: no copy is left";
  }
  savedTmp ? setenv("TMPDIR", savedTmp, 1) : unsetenv("TMPDIR");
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
