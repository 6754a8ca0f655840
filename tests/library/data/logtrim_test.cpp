// The user-log trim and archive, also with a second copy writing notes.

#include "library/data/logtrim.h"

#include <gtest/gtest.h>

#include <memory>

#include "library/data/userlog.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/fakeprompts.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/os/winapi/childprocess.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;

// Gives each test its own folder, recorded prompts, the century setting on and the user log
// switched on. The settings are global to the process, so the former values are kept and restored.
class LogTrimTest : public rt::testing::FixedMachine {
 protected:
  void SetUp() override {
    FixedMachine::SetUp();
    century_ = rt::Set(rt::set::kCentury, Value(true));
    wasOn_ = kpSetUserLog(Value(true));
  }
  // Tables are closed here because the folder is a member and is destroyed only after TearDown;
  // the base class, set up first, is taken down last.
  void TearDown() override {
    kpSetUserLog(Value(wasOn_));
    rt::Set(rt::set::kCentury, century_);
    rt::DbCloseAll();
    FixedMachine::TearDown();
  }
  // A log of `count` notes "old 1" ... dated a day apart from 01/01/2008.
  void MakeLog(int count) {
    // Creates the log anew, so a test may call this twice. The table is opened unshared, which
    // lets records be appended without locks, and closed at the end so that the trim can open it
    // itself.
    ASSERT_TRUE(rt::DbCreate("dflog.dbf", data::UserLogStructure()));
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "dflog.dbf", {}, Value(false)));
    for (int i = 1; i <= count; ++i) {
      rt::DbAppend();
      rt::FieldPut(1, Value(rt::Date::fromYmd(2008, 1, 1).plusDays(i - 1)));
      rt::FieldPut(3, Value("old " + std::to_string(i)));
    }
    rt::DbCloseArea();
  }
  std::vector<std::string> Notes(const std::string& file = "dflog.dbf") {
    std::vector<std::string> notes;
    for (const Value& note : libtest::FirstFields(file, 3)) notes.push_back(rt::Trim(note.text()));
    return notes;
  }
  libtest::TempFolder dir_{"logtrim"};
  libtest::FakePrompts prompts_;
  Value century_;
  bool wasOn_ = false;
};

TEST_F(LogTrimTest, PurgeKeepsTheNewestAndNotesWhatWent) {
  MakeLog(2100);
  // Of 2100 notes the newest 500 stay, so 1600 go and "old 1601" comes first. The purge adds one
  // note of its own, making 501, with the count and the first and last dates removed; note 1600 is
  // dated 1599 days after the first.
  kpLogsize(Value(2000), Value(500), Value("purge"));
  std::vector<std::string> notes = Notes();
  ASSERT_EQ(notes.size(), 501u);
  EXPECT_EQ(notes.front(), "old 1601");
  EXPECT_EQ(notes[499], "old 2100");
  EXPECT_EQ(notes.back(), "Sizelog: 1600 recs - " + rt::DToC(rt::Date::fromYmd(2008, 1, 1)) + " - " +
                              rt::DToC(rt::Date::fromYmd(2008, 1, 1).plusDays(1599)));
}

TEST_F(LogTrimTest, ALogOfExactlyTheLimitIsPurged) {
  MakeLog(2000);
  // The limit itself counts as too large: 2000 notes lose 1500, while 1999 in a later test are
  // left alone.
  kpLogsize(Value(2000), Value(500), Value("purge"));
  std::vector<std::string> notes = Notes();
  ASSERT_EQ(notes.size(), 501u);
  EXPECT_EQ(notes.front(), "old 1501");
}

TEST_F(LogTrimTest, APurgeRefusedByAnotherUserLeavesTheLogAsItWas) {
  MakeLog(30);
  {
    testing_support::ChildProcess other({VH_TABLE_HOLDER, (dir_ / "dflog.dbf").string(), "shared"});
    // Waiting for "ready" makes sure the other process has the table open before the purge is
    // tried.
    ASSERT_EQ(other.readLine(), "ready");
    kpLogsize(Value(20), Value(10), Value("purge"));
    other.closeInput();
    EXPECT_EQ(other.wait(), 0);
  }
  std::vector<std::string> notes = Notes();
  EXPECT_EQ(notes.size(), 30u) << "no note of the refused tries";
  EXPECT_EQ(notes.back(), "old 30");
  EXPECT_TRUE(prompts_.told.empty());
}

TEST_F(LogTrimTest, SmallLogsAreLeftAloneAndOnlySaveArchives) {
  MakeLog(1999);
  kpLogsize(Value(2000), Value(500), Value("purge"));
  kpLogsize(Value(2000), Value(500), Value("save"));
  EXPECT_EQ(Notes().size(), 1999u);
  // The lower limit of 1000 makes the same log large enough: 1499 notes go, 500 stay and one is
  // added. The mode is compared with its case, so "Save" does not archive.
  kpLogsize(Value(1000), Value(500), Value("Save"));
  EXPECT_EQ(Notes().size(), 501u) << "Save with a capital purges";
}

TEST_F(LogTrimTest, SaveArchivesTheWholeLogUnderTheDaysName) {
  // The archive is named after the current date, month first, so the clock must be fixed for the
  // name to be known.
  rt::testing::FixClock(rt::Date::fromYmd(2009, 7, 3), "10:00:00");
  MakeLog(30);
  std::filesystem::create_directories(dir_ / "archive");
  kpLogsize(Value(20), Value(10), Value("save"));
  EXPECT_EQ(Notes("archive/07-03-09.log").size(), 30u);
  EXPECT_FALSE(rt::File("07-03-09.log"));
  // Archiving takes all 30 notes whatever the number to keep, and the new log starts with a single
  // note naming the archive.
  EXPECT_EQ(Notes(), (std::vector<std::string>{"User log archived as 07-03-09.log"}));

  MakeLog(30);
  // A file that already has the day's name blocks the rename, so the 30 notes stay and the failure
  // is added as number 31.
  libtest::WriteAll(dir_ / "07-03-09.log", "taken");
  kpLogsize(Value(20), Value(10), Value("save"));
  std::vector<std::string> notes = Notes();
  EXPECT_EQ(notes.size(), 31u) << "the log is unchanged";
  EXPECT_EQ(notes.back(), "  Rename failed in Logsize()");
}

TEST_F(LogTrimTest, NoNoteOfASecondCopyIsLostDuringATrim) {
  // Fewer than the 500 records kept, so a probe written before the trim is among the newest and
  // has to survive it.
  constexpr int kNotes = 200;
  MakeLog(2100);
  testing_support::ChildProcess other({VH_LOG_PROBE, dir_.path().string(), std::to_string(kNotes)});
  // The other process prints "ready" before its first note, so the trim can run while notes are
  // being written.
  ASSERT_EQ(other.readLine(), "ready");
  kpLogsize(Value(2000), Value(500), Value("purge"));
  EXPECT_EQ(other.readLine(), "done");
  // The log is read only after the writer has ended, so the list of notes is final.
  EXPECT_EQ(other.wait(), 0);
  std::vector<std::string> probes;
  for (const std::string& note : Notes()) {
    if (note.rfind("probe ", 0) == 0) probes.push_back(note);
  }
  ASSERT_EQ(probes.size(), size_t(kNotes)) << "every note is there";
  for (int i = 0; i < kNotes; ++i) EXPECT_EQ(probes[size_t(i)], "probe " + std::to_string(i + 1));
  EXPECT_TRUE(prompts_.told.empty());
}

}  // namespace
