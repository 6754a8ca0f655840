#include "library/util/csvexport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/core/thread.h"
#include "tests/library/testfolder.h"
#include "tests/support/await.h"
#include "tests/support/childprocess.h"

namespace {

namespace fs = std::filesystem;
using libtest::ReadAll;
using rt::Value;

Value Row(rt::ValueList cells) { return Value(rt::NewArray(std::move(cells))); }

TEST(CsvRow, CellsByType) {
  EXPECT_EQ(CsvRow(Row({Value("Things not updated")})), "\"Things not updated\"\r\n");
  EXPECT_EQ(CsvRow(Row({Value("")})), "\"\"\r\n");
  EXPECT_EQ(CsvRow(Row({Value("FIN"), Value("Stock")})), "\"FIN\",\"Stock\"\r\n");
  EXPECT_EQ(CsvRow(Row({Value("1234567"), Value("CRA2"), Value(12), Value(0)})), "\"1234567\",\"CRA2\",12,0\r\n");
  EXPECT_EQ(CsvRow(Row({Value("a,b\"c")})), "\"ab'c\"\r\n");
  EXPECT_EQ(CsvRow(Row({Value("   ")})), "\"\"\r\n");
  EXPECT_EQ(CsvRow(Row({Value(rt::Date::fromYmd(2008, 10, 1)), Value(true), Value(false)})), "01/10/08,Y,N\r\n");
  EXPECT_EQ(CsvRow(Row({Value(rt::NewArray({Value(1), Value(2)})), Value()})), "{2},U\r\n");
  EXPECT_EQ(CsvRow(Value(5)), "5\r\n");
}

TEST(PrintPageLen, StartsAt63) {
  EXPECT_EQ(PrintPageLen(), 63);
  EXPECT_EQ(PrintPageLen(Value(70)), 70);
  EXPECT_EQ(PrintPageLen(), 70);
  EXPECT_EQ(PrintPageLen(Value(0)), 0);
  EXPECT_EQ(PrintPageLen(), 63);
}

// A settings folder naming a spreadsheet program: a script that writes
// its arguments, one a line, to args.txt beside it.
class CsvExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "config" / "varnholt");
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    fs::path sheet = dir_ / "sheet";
    std::ofstream(sheet) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > " << (dir_ / "args.tmp").string()
                         << " && mv " << (dir_ / "args.tmp").string() << " " << (dir_ / "args.txt").string() << "\n";
    fs::permissions(sheet, fs::perms::owner_all);
    std::ofstream(dir_ / "config" / "varnholt" / "xsheet.txt") << "  Calc  \r\n" << sheet.string() << "\r\n";
    previous_ = util::SetPrompts({
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
          notices.push_back(lines);
          return answer;
        },
        .getName = [this](const std::string&) { return chosen; },
        .yesNo = [](const std::string&) { return true; },
    });
  }
  void TearDown() override {
    util::SetPrompts(previous_);
  }
  std::string LaunchedWith() {
    rt::testing::AwaitTrue([&] { return fs::exists(dir_ / "args.txt"); });
    return ReadAll(dir_ / "args.txt");
  }
  int answer = 1;
  std::string chosen;
  std::vector<std::vector<std::string>> notices;
  libtest::TempFolder dir_{"csvexport"};
  util::Prompts previous_;
};

TEST_F(CsvExportTest, WritesAndStartsTheSpreadsheetWithTheFile) {
  Value rows(rt::NewArray({Row({Value("FIN"), Value("Stock")}), Row({Value("a b"), Value(1)})}));
  EXPECT_EQ(xSheet(Value("name")), "Calc");
  ASSERT_TRUE(Ar2CSVFile("NotUpdated.csv", rows));
  EXPECT_EQ(ReadAll(dir_ / "NotUpdated.csv"), "\"FIN\",\"Stock\"\r\n\"a b\",1\r\n");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0][0], "Start Calc with NotUpdated.csv");
  EXPECT_EQ(LaunchedWith(), (dir_ / "NotUpdated.csv").string() + "\n") << "one argument, no shell";
}

TEST_F(CsvExportTest, NoOfferWithoutLaunchAndNoStartOnNotNow) {
  Value rows(rt::NewArray({Row({Value("x")})}));
  ASSERT_TRUE(Ar2CSVFile("a.csv", rows, Value(false)));
  EXPECT_TRUE(notices.empty());
  answer = 2;
  ASSERT_TRUE(Ar2CSVFile("a.csv", rows, Value(true), Value(true)));
  EXPECT_EQ(ReadAll(dir_ / "a.csv"), "\"x\"\r\n\"x\"\r\n");
  EXPECT_EQ(notices.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(dir_ / "args.txt"));
}

TEST_F(CsvExportTest, TheNameChosenAtThePromptIsTheOneOpened) {
  fs::create_directory(dir_ / "busy.csv");  // cannot be written
  chosen = "other.csv";
  Value rows(rt::NewArray({Row({Value("x")})}));
  // The retry prompt answers 2 (another name); the launch offer answers 1 after it.
  util::SetPrompts({
      .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
        notices.push_back(lines);
        return notices.size() == 1 ? 2 : 1;
      },
      .getName = [this](const std::string&) { return chosen; },
      .yesNo = [](const std::string&) { return true; },
  });
  ASSERT_TRUE(Ar2CSVFile("busy.csv", rows));
  EXPECT_EQ(ReadAll(dir_ / "other.csv"), "\"x\"\r\n");
  EXPECT_EQ(notices.back()[0], "Start Calc with other.csv");
  EXPECT_EQ(LaunchedWith(), (dir_ / "other.csv").string() + "\n");
}

// The spreadsheet setting is read once a run: each case runs in a process of
// its own, with a settings folder and a PATH of its own. The desktop's
// opener is a stand-in that records its arguments and ends as told; its
// answer is waited for however late it comes within the helpers' wait
// (helper_wait), and only one still running after it runs the program
// itself: that one runs until the case lets it go, after the launch returned.
// The program's end ends the wait at once, the opener going on by itself.
TEST(SpreadsheetLaunch, TheDesktopsDefaultProgramUnlessXsheetNamesOneAndTheUserIsToldWhenNothingOpensIt) {
  struct Case {
    const char* what;
    const char* xsheet;      // nullptr: no xsheet.txt
    const char* opener;      // the stand-in xdg-open's body; nullptr: none on PATH
    const char* helperWait;  // helper_wait of varnholt.conf; nullptr: none (30 s)
    bool opened;             // the stand-in received the file
    bool told;               // the user is told nothing could open it
    bool ending = false;     // the program is ending: the wait ends at once
  };
  static constexpr char kRunsUntilLetGo[] = "i=0; while [ ! -e go ] && [ $i -lt 400 ]; do /bin/sleep 0.05; i=$((i+1)); done";
  const Case cases[] = {
      {"the opener hands the file on", nullptr, "exit 0", nullptr, true, false},
      {"the opener runs the program itself", nullptr, kRunsUntilLetGo, "0.3", true, false},
      {"the program ends while the opener runs", nullptr, kRunsUntilLetGo, nullptr, true, false, true},
      {"nothing is set up for CSV files", nullptr, "exit 3", nullptr, true, true},
      {"a loaded desktop finds nothing for CSV files", nullptr, "/bin/sleep 1; exit 3", "10", true, true},
      {"a loaded desktop opens the file late", nullptr, "/bin/sleep 1; exit 0", "10", true, false},
      {"no opener at all", nullptr, nullptr, nullptr, false, true},
      {"xsheet.txt names a missing program", "Calc\n/no/such/calc\n", "exit 0", nullptr, false, true},
  };
  for (const Case& c : cases) {
    const int code = rt::testing::ExitCodeInChild([&c] {
      libtest::TempFolder dir("sheetlaunch");
      const fs::path bin = dir.path() / "bin";
      fs::create_directories(bin);
      fs::create_directories(dir.path() / "config" / "varnholt");
      setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
      setenv("PATH", bin.c_str(), 1);
      if (c.xsheet) std::ofstream(dir.path() / "config" / "varnholt" / "xsheet.txt") << c.xsheet;
      if (c.helperWait)
        std::ofstream(dir.path() / "config" / "varnholt" / "varnholt.conf") << "helper_wait = " << c.helperWait;
      if (c.opener) {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\ncd " << dir.path().string() << "\nprintf '%s\\n' \"$@\" > "
                                        << (dir.path() / "opened").string() << "\n" << c.opener
                                        << "\n: > ended\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
      }
      std::vector<std::vector<std::string>> notices;
      util::SetPrompts({.notify = [&notices](const std::vector<std::string>& lines, const std::vector<std::string>&) {
        notices.push_back(lines);
        return 1;
      }});
      if (c.ending) rt::RequestQuit(0);
      const auto started = std::chrono::steady_clock::now();
      ASSERT_TRUE(Ar2CSVFile("Not Updated.csv", Value(rt::NewArray({Row({Value("x")})}))));
      // An answer ends the wait: none of these waits its whole 30 s.
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15)) << c.what;
      if (c.opener == kRunsUntilLetGo) {
        EXPECT_FALSE(fs::exists(dir.path() / "ended")) << c.what << ": the launch waited for the program's end";
        std::ofstream(dir.path() / "go").put('\n');
        EXPECT_TRUE(rt::testing::AwaitTrue([&dir] { return fs::exists(dir.path() / "ended"); })) << c.what;
      }
      // One running on may not have noted its arguments yet.
      if (c.opened) rt::testing::AwaitTrue([&dir] { return ReadAll(dir.path() / "opened").ends_with('\n'); });
      ASSERT_FALSE(notices.empty());
      EXPECT_EQ(notices[0][0], "Start " + std::string(c.xsheet ? "Calc" : "Excel") + " with Not Updated.csv");
      EXPECT_EQ(ReadAll(dir.path() / "opened"), c.opened ? (dir.path() / "Not Updated.csv").string() + "\n" : "")
          << c.what;
      EXPECT_EQ(notices.size(), c.told ? 2u : 1u) << c.what;
      if (c.told && notices.size() == 2) {
        EXPECT_EQ(notices[1][0], "No program could open " + (dir.path() / "Not Updated.csv").string() + ".");
      }
      if (::testing::Test::HasFailure()) _exit(1);
    });
    EXPECT_EQ(code, 0) << c.what;
  }
}

}  // namespace
