// The command line and the choice of the data folder, before any window: the
// rules as a table, and the built program asked for help or its version
// without a display, which must print and end without touching a file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/commandline.h"
#include "app/datafolder.h"
#include "runtime/os/programinfo.h"
#include "tests/support/xsession.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Action = CommandLine::Action;
using namespace std::chrono_literals;

// Each row pairs an argument list with the parser's expected result. Help and version carry no
// folder: {"--data", "/x", "--version"} expects kVersion with an empty one. Help also wins over a
// bad option after it, as {"-h", "--bogus"} shows, while a second --data is an error, not an
// override.
TEST(CommandLine, OptionsAndTheirErrors) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string folder;
  };
  const Case cases[] = {
      {{}, Action::kRun, ""},
      {{"--data", "/srv/v h"}, Action::kRun, "/srv/v h"},
      {{"--data=rel/d"}, Action::kRun, "rel/d"},
      {{"--help"}, Action::kHelp, ""},
      {{"-h", "--bogus"}, Action::kHelp, ""},
      {{"--data", "/x", "--version"}, Action::kVersion, ""},
      {{"--data"}, Action::kError, ""},
      {{"--data="}, Action::kError, ""},
      {{"--data", "/a", "--data", "/b"}, Action::kError, ""},
      {{"--bogus"}, Action::kError, ""},
      {{"-platform", "xcb"}, Action::kError, ""},
      {{"file.csv"}, Action::kError, ""},
  };
  for (const Case& c : cases) {
    const CommandLine command = ParseCommandLine(c.args);
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    EXPECT_EQ(command.action, c.action) << args;
    EXPECT_EQ(command.dataFolder, c.folder) << args;
    // An error text must be there exactly when the action is kError, so both a silent error and a
    // stray message on a good row fail.
    EXPECT_EQ(command.error.empty(), c.action != Action::kError) << args;
  }
  EXPECT_EQ(ParseCommandLine({"--bogus"}).error, "unknown option '--bogus'");
}

TEST(CommandLine, TheVersionIsTheProgramsAndThePackagesVersion) {
  EXPECT_EQ(VersionText(), "varnholt " + rt::os::RuntimeVersion() + "\n");
  EXPECT_EQ(rt::os::RuntimeVersion(), VARNHOLT_PACKAGE_VERSION);
}

class DataFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; a folder left under the
    // same id is removed before use.
    root_ = fs::temp_directory_path() / ("datafolder-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "home" / "work");
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string path(const std::string& relative) const { return (root_ / relative).string(); }
  fs::path root_;
};

TEST_F(DataFolder, TheOptionThenTheSettingThenTheCurrentFolderButNeverAnEmptyHome) {
  const std::string home = path("home"), work = path("home/work");
  struct Case {
    std::string option, setting, current;
    bool homeHoldsTables;
    std::optional<std::string> chosen;
  };
  // Only home needs tables to be chosen as the current folder: the empty work folder is taken as
  // it is. The last row spells home as home/work/.., which a plain string comparison with home
  // would miss.
  const Case cases[] = {
      {"/d", "/s", home, false, "/d"},
      {"", "/s", home, false, "/s"},
      {"", "", work, false, work},
      {"", "", home, true, home},
      {"", "", home, false, std::nullopt},
      {"", "", home + "/work/..", false, std::nullopt},  // home by another name
  };
  for (const Case& c : cases) {
    // Rows share one home folder, so the table made for the fourth row must go before the fifth
    // expects no choice.
    fs::remove(path("home/clients.DBF"));
    if (c.homeHoldsTables) std::ofstream(path("home/clients.DBF")) << "";
    EXPECT_EQ(ChooseDataFolder({c.option, c.setting, c.current, home}), c.chosen)
        << c.option << "|" << c.setting << "|" << c.current;
  }
  EXPECT_EQ(OfferedDataFolder("/home/agent/Documents"), "/home/agent/Documents/Varnholt");
}

// Runs the built program in an empty folder, with no display and a home of
// its own; what it printed (both streams) and its exit code.
class AskedBeforeStarting : public DataFolder {
 protected:
  rt::testing::CommandResult run(const std::vector<std::string>& args) {
    // After the script, "sh" fills $0 and the work folder $1; shift drops the folder, leaving the
    // program and its arguments in "$@". A failed cd stops the chain before the program starts,
    // and exec makes the exit code the program's own.
    std::vector<std::string> argv = {"sh", "-c", "cd \"$1\" && shift && exec \"$@\" 2>&1", "sh", path("home/work"),
                                     VARNHOLT_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    // With xcb asked for and no display named, an attempt to open a window cannot succeed. HOME
    // lies under the test root, so files written there show up in contents().
    return rt::testing::RunCommand(
        argv, {"HOME=" + path("home"), "XDG_CONFIG_HOME=", "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"},
        rt::testing::kPatience);
  }
  // Every file and folder under the root, as a list.
  std::string contents() const {
    std::string list;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) list += entry.path().string() + "\n";
    return list;
  }
};

TEST_F(AskedBeforeStarting, HelpAndVersionPrintAndEndWithoutAWindowOrAFile) {
  const std::string before = contents();
  const auto help = run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Both streams arrive in one text, so equality also proves that nothing was printed to the error
  // stream.
  EXPECT_EQ(help.out, UsageText());
  const auto version = run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "varnholt " VARNHOLT_PACKAGE_VERSION "\n");
  EXPECT_EQ(contents(), before);
}

TEST_F(AskedBeforeStarting, AnUnknownOptionIsNamedAndEndsTheProgramWithAnError) {
  const std::string before = contents();
  // One unknown option and one known option lacking its value: both must end with code 2.
  for (const char* option : {"--bogus", "--data"}) {
    const auto result = run({option});
    EXPECT_EQ(result.exitCode, 2) << option;
    EXPECT_NE(result.out.find("varnholt: "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Try 'varnholt --help'"), std::string::npos) << result.out;
  }
  EXPECT_EQ(contents(), before);
}

}  // namespace
}  // namespace app
