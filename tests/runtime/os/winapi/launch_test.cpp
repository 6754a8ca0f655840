// Starting other programs. ShellExecuteA: documents go to the desktop opener
// and programs get their parameters as an argument list; no shell ever sees a
// byte of either. PlaySoundA: the sound player gets the file. The opener, the
// player and the program are recording scripts the test puts on PATH.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/os/winapi/dllcall.h"
#include "tests/runtime/os/winapi/childprocess.h"
#include "tests/support/await.h"

namespace fs = std::filesystem;

namespace {

using rt::Value;
using rt::os::CallDll;

// Writes each argument on a line to $RECORD_DIR/<name>.txt, in one rename.
void WriteRecorder(const fs::path& path) {
  std::ofstream(path) << "#!/bin/sh\n"
                         "out=\"$RECORD_DIR/$(basename \"$0\").txt\"\n"
                         "printf '%s\\n' \"$@\" > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";
  fs::permissions(path, fs::perms(0755));
}

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "records");
    WriteRecorder(root_ / "bin" / "xdg-open");
    WriteRecorder(root_ / "bin" / "recorder");
    WriteRecorder(root_ / "bin" / "pw-play");
    setenv("PATH", (root_.string() + "/bin:/usr/bin:/bin").c_str(), 1);
    setenv("RECORD_DIR", (root_ / "records").c_str(), 1);
    fs::current_path(root_);  // where a shell would have left its files
  }
  void TearDown() override {
    fs::current_path("/");
    fs::remove_all(root_);
  }

  static int Shell(const Value& operation, const std::string& file, const Value& parameters, const Value& folder) {
    return CallDll("SHELL32", "ShellExecuteA", {0, operation, file, parameters, folder, 1});
  }

  // The arguments a recorder got. It runs detached, so wait for its file.
  std::vector<std::string> Recorded(const std::string& name) const {
    const fs::path path = root_ / "records" / (name + ".txt");
    rt::testing::AwaitTrue([&] { return fs::exists(path); });
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path root_;
};

TEST_F(LaunchTest, DocumentNameFullOfShellSyntaxIsOpenedAsItStands) {
  const std::string name = "x; touch pwned1 && $(touch pwned2) `touch pwned3` | tee pwned4 > pwned5 'q\" *.csv";
  const fs::path document = root_ / name;
  std::ofstream(document) << "FIN,Name\r\n";
  EXPECT_GT(Shell("open", document.string(), Value(), Value()), 32);
  EXPECT_EQ(Recorded("xdg-open"), std::vector<std::string>{document.string()});
  for (const auto& e : fs::recursive_directory_iterator(root_)) {
    EXPECT_EQ(e.path().filename().string().rfind("pwned", 0), std::string::npos) << e.path();
  }
}

TEST_F(LaunchTest, ProgramGetsItsParametersAsAnArgumentList) {
  // Windows quoting: backslashes are literal except before a double quote.
  EXPECT_GT(Shell(Value(), "recorder", "a \"b c\" ;rm -rf x $(id) `id` \\\"q C:\\dir\\f \"y\\\\\" z", root_.string()),
            32);
  EXPECT_EQ(Recorded("recorder"), (std::vector<std::string>{"a", "b c", ";rm", "-rf", "x", "$(id)", "`id`", "\"q",
                                                             "C:\\dir\\f", "y\\", "z"}));
}

TEST_F(LaunchTest, FailuresGiveTheOriginalCodes) {
  std::ofstream(root_ / "list.csv") << "x";
  struct Case {
    const char* what;
    Value operation;
    std::string file;
    Value folder;
    int code;
  };
  const Case cases[] = {
      {"missing file", "open", (root_ / "none.csv").string(), Value(), 2},
      {"missing folder of the file", "open", (root_ / "none" / "x.csv").string(), Value(), 3},
      {"missing working folder", "open", (root_ / "list.csv").string(), (root_ / "none").string(), 3},
      {"unknown program", Value(), "no-such-program-here", Value(), 2},
      {"action with no association", "print", (root_ / "list.csv").string(), Value(), 31},
  };
  for (const Case& c : cases) EXPECT_EQ(Shell(c.operation, c.file, Value(), c.folder), c.code) << c.what;
}

TEST_F(LaunchTest, PlaySoundHandsTheFileToThePlayerWithoutWaiting) {
  const fs::path sound = root_ / "ding $(touch pwned).wav";
  std::ofstream(sound) << "RIFF";
  EXPECT_EQ(CallDll("WINMM.DLL", "PlaySoundA", {sound.string(), 0, 131073}), 1);
  EXPECT_EQ(Recorded("pw-play"), std::vector<std::string>{sound.string()});
  EXPECT_FALSE(fs::exists(root_ / "pwned"));
  EXPECT_EQ(CallDll("WINMM.DLL", "PlaySoundA", {(root_ / "none.wav").string(), 0, 131073}), 0);
}

}  // namespace
