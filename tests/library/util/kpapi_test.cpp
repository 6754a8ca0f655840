/*
 * Tests the helpers that reach the desktop and the operating system: the single-instance check,
 * raising a window, screen measures, folders, starting programs and machine facts. The
 * single-instance test starts real child processes and follows them by the lines they print. The
 * window tests put a fake host in place and read back what it was asked to do, and the folder
 * tests record notices instead of showing them. Host and prompts are set through free functions
 * and outlive a test, so both fixtures undo them in TearDown.
 */
#include "library/util/kpapi.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "tests/library/util/tempfolder.h"
#include "runtime/os/winapi/windowhost.h"
#include "tests/runtime/os/winapi/childprocess.h"

namespace {

using testing_support::ChildProcess;

TEST(KpOneInst, ASecondCopyRaisesTheFirstAndEnds) {
  std::string folder = testing_support::MakeTempFolder();
  ASSERT_FALSE(folder.empty());
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);  // the children inherit it
  auto start = [] {
    return std::make_unique<ChildProcess>(std::vector<std::string>{VH_ONEINST_PROBE, "Varnholt Agent"});
  };
  auto first = start();
  // Waiting for this line settles the order: if both copies were started at once, either could
  // become the first.
  ASSERT_EQ(first->readLine(), "first");
  auto second = start();
  EXPECT_EQ(second->readLine(), "second");
  EXPECT_EQ(second->wait(), 3);
  // The first copy reports being raised in this order; 1 is also the show mode kpBringToTop uses
  // when no state is given.
  EXPECT_EQ(first->readLine(), "foreground");
  EXPECT_EQ(first->readLine(), "show 1");
  EXPECT_EQ(first->readLine(), "top");

  // A copy started on another display cannot show the user the first one: it says why it ends.
  const char* display = std::getenv("DISPLAY");
  // The text is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = display ? display : "";
  // Adding to the old value gives a different display name whatever it was, even when DISPLAY was
  // not set.
  setenv("DISPLAY", (saved + "elsewhere:9").c_str(), 1);
  auto elsewhere = start();
  // The child already has its environment, so this process can take its own display back at once.
  // An empty saved text stands for a variable that was not set.
  saved.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(elsewhere->readLine(), "told: The program is already running");
  EXPECT_EQ(elsewhere->readLine(), "second");
  EXPECT_EQ(elsewhere->wait(), 3);
  EXPECT_EQ(first->readLine(), "foreground");
  EXPECT_EQ(first->readLine(), "show 1");
  EXPECT_EQ(first->readLine(), "top") << "raised all the same, where its own user looks";
  // Closing its input lets the first copy end. The folder is removed only after the wait, so that
  // it stays in place while the child runs.
  first->closeInput();
  EXPECT_EQ(first->wait(), 0);
  std::filesystem::remove_all(folder);
}

// A window host of this process with one window, titled "Main".
class OneWindow : public rt::os::WindowHost {
 public:
  int32_t findTopWindow(std::string_view title) override { return title == "Main" ? 5 : 0; }
  bool setForeground(int32_t) override { return true; }
  bool show(int32_t, int32_t mode) override {
    // Keeps the last mode asked for, so that a test can tell how the window was shown.
    shownAs = mode;
    return true;
  }
  bool bringToTop(int32_t) override { return raises; }
  bool workArea(rt::os::ScreenRect& area) override {
    area = {0, 0, 1920, 1050};
    return true;
  }
  // Only index 30 answers with buttonWidth, so kpSysFontSize sees the width a test sets only by
  // asking for that index.
  int32_t systemMetric(int32_t index) override { return index == 30 ? buttonWidth : 0; }
  int32_t windowLong(int32_t, int32_t) override { return 0; }
  int32_t setWindowLong(int32_t, int32_t, int32_t) override { return 0; }
  bool setTopmost(int32_t, bool) override { return false; }

  int shownAs = 0;
  bool raises = true;
  int buttonWidth = 18;
};

class KpApiTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::os::SetWindowHost(&host); }
  // The host is handed over as a plain pointer to a member of this fixture, so it must be cleared
  // before the fixture is destroyed.
  void TearDown() override { rt::os::SetWindowHost(nullptr); }
  OneWindow host;
};

TEST_F(KpApiTest, BringToTopByState) {
  // Letter case does not matter but the whole word does: "Restored" is not "restore" and gets mode
  // 1, as an empty state does.
  const std::pair<const char*, int> cases[] = {{"restore", 9}, {"Restore", 9}, {"Restored", 1}, {"MAX", 3}, {"", 1}};
  for (auto [state, mode] : cases) {
    EXPECT_EQ(kpBringToTop("Main", rt::Value(state)), 1);
    EXPECT_EQ(host.shownAs, mode) << state;
  }
  EXPECT_EQ(kpBringToTop("Main"), 1);
  EXPECT_EQ(host.shownAs, 1);
  host.raises = false;
  // The window is found and shown but cannot be brought to the top, which gives 2 instead of 1.
  EXPECT_EQ(kpBringToTop("Main"), 2);
}

TEST_F(KpApiTest, WorkAreaAndFontSize) {
  rt::ArrayPtr rect = kpGetDTrect();
  ASSERT_EQ(rect->size(), 4u);
  EXPECT_EQ(rect->at(3), rt::Value(1920));
  EXPECT_EQ(rect->at(4), rt::Value(1050));
  // Widths are matched, not rounded to the nearest size: 22 lies between 18 and 29 and gives a
  // blank.
  const std::pair<int, const char*> sizes[] = {{18, "N"}, {29, "L"}, {35, "X"}, {22, " "}};
  for (auto [width, size] : sizes) {
    host.buttonWidth = width;
    EXPECT_EQ(kpSysFontSize(), size) << width;
  }
}

TEST(KpApi, NoHostGivesFourNils) {
  // This needs no host in place, which holds because KpApiTest clears its own. The array still has
  // four items, so callers can index it.
  rt::ArrayPtr rect = kpGetDTrect();
  ASSERT_EQ(rect->size(), 4u);
  EXPECT_TRUE(rect->at(1).isNil());
}

}  // namespace

namespace {

class KpApiFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The notify lambda holds a pointer to this fixture, so TearDown must put the former prompts
    // back before it is destroyed.
    previous_ = util::SetPrompts({
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
          told.push_back(lines);
          return 1;
        },
        .getName = [](const std::string&) { return std::string(); },
        .yesNo = [](const std::string&) { return false; },
    });
  }
  void TearDown() override { util::SetPrompts(previous_); }
  TempFolder dir_;
  std::vector<std::vector<std::string>> told;
  util::Prompts previous_;
};

TEST_F(KpApiFolderTest, MakeDirMakesEveryLevelAndEraseDirRemovesOne) {
  std::string base = dir_.file("");
  // Backslash and slash both separate levels, and the missing parents A and B are made on the way
  // to C.
  EXPECT_TRUE(kpMakeDir(base + "A\\B/C"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("A/B/C")));
  EXPECT_TRUE(kpMakeDir(base + "A\\B")) << "levels that exist are left alone";
  EXPECT_TRUE(kpMakeDir("")) << "an empty path makes nothing";
  TempFolder::write(dir_.file("file"), "x");
  // A plain file stands where a folder is needed, so the level below it cannot be made.
  EXPECT_FALSE(kpMakeDir(base + "file/sub")) << "a level that cannot be made stops it";
  EXPECT_FALSE(kpEraseDir(base + "A")) << "not empty";
  // Only the innermost, empty folder goes; its parents stay.
  EXPECT_TRUE(kpEraseDir(base + "A/B/C"));
  EXPECT_FALSE(std::filesystem::exists(dir_.file("A/B/C")));
}

TEST_F(KpApiFolderTest, ShortPathIsThePathOfAnExistingFile) {
  TempFolder::write(dir_.file("long name.txt"), "x");
  EXPECT_EQ(kpShortPath(dir_.file("long name.txt")), dir_.file("long name.txt"));
  EXPECT_EQ(kpShortPath(dir_.file("missing.txt")), "");
  EXPECT_EQ(kpShortPath(""), "");
}

TEST_F(KpApiFolderTest, RunShellTellsWhyAStartFailed) {
  // A missing program in an existing folder gives 2, while a missing folder on the way gives 3,
  // each with its own notice.
  EXPECT_EQ(kpRunShell(dir_.file("missing-program")), 2);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (std::vector<std::string>{"File was not found."}));
  // The result is still 2 when the notice is turned off, so a caller can handle the failure
  // itself.
  EXPECT_EQ(kpRunShell(dir_.file("missing-program"), {}, {}, {}, {}, rt::Value(false)), 2);
  EXPECT_EQ(told.size(), 1u) << "lShowErr false shows nothing";
  EXPECT_EQ(kpRunShell(dir_.file("nowhere/missing-program")), 3);
  EXPECT_EQ(told.back(), (std::vector<std::string>{"Path was not found."}));
}

TEST(KpApiMachine, NamesDrivesAndMemory) {
  std::string name = kpGetPCname();
  EXPECT_FALSE(name.empty());
  EXPECT_EQ(name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 _-"), std::string::npos) << name;
  rt::Value drives = kpGetDrives();
  ASSERT_TRUE(drives.isText());
  EXPECT_EQ(drives.text().substr(0, 1), "C") << "the root is the first disk";
  rt::Value letters = kpGetDrives(rt::Value("Array"));
  ASSERT_TRUE(letters.isArray());
  // The array holds one item for each letter of the text form.
  EXPECT_EQ(letters.array()->size(), drives.text().size());
  // 8 and -1 lie outside the seven figures and give nil; without an argument all seven come back
  // as an array.
  EXPECT_TRUE(kpMemory(rt::Value(8)).isNil());
  EXPECT_TRUE(kpMemory(rt::Value(-1)).isNil());
  rt::Value all = kpMemory();
  ASSERT_TRUE(all.isArray());
  EXPECT_EQ(all.array()->size(), 7u);
  // The first figure is a percentage, so it is held to 0 to 100. The others vary by machine, and
  // the second is only required to be above zero.
  double load = kpMemory(rt::Value(1)).num();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
  EXPECT_GT(kpMemory(rt::Value(2)).num(), 0);
}

}  // namespace
