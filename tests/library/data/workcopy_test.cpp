// Working copies in the local folder, keyed look-ups, and opens that leave
// the caller's work areas as they were. (Its own test program: it sets the
// process's local folder.)

#include "library/data/workcopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "library/data/dictionaryopen.h"
#include "library/data/sharedtables.h"
#include "library/util/paths.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"

namespace {

using rt::Value;

// Thrown by the quit service, so a quit unwinds out of the call under test and the test can catch
// it instead of ending the program.
struct Quitted {
  std::string reason;
};

// Each test runs with wait services that neither sleep nor show anything: ticks are counted,
// questions are recorded and answered, and a quit becomes an exception. This makes the length of a
// wait checkable as a number of ticks.
class WorkCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetWaitServices returns the services it replaces; they are kept for TearDown.
    previous_ = data::SetWaitServices({.tick = [this](double) {
                                         // Counted before onTick is called, so the first call gets
                                         // 1.
                                         ++ticks;
                                         if (onTick) onTick(ticks);
                                         return 0;
                                       },
                                       .notify = [this](const auto& lines, const auto&) {
                                         asked.push_back(lines[0]);
                                         // With this answer a copy that fails ends in the quit
                                         // service after a single question.
                                         return 2;
                                       },
                                       .showWindow = [](const std::string&, int) {},
                                       .clearWindow = [] {},
                                       .quit = [](const std::string& reason) { throw Quitted{reason}; }});
    libtest::MakeTable("TEMP.dbf", {{"NAME", "C", 10}}, {Value("A"), Value("B"), Value("C")});
  }
  void TearDown() override {
    rt::DbCloseAll();
    // The lambdas set in SetUp hold `this`, so they must be out of use before the fixture is
    // destroyed.
    data::SetWaitServices(previous_);
  }
  libtest::TempFolder dir_{"workcopy"};
  data::WaitServices previous_;
  int ticks = 0;
  std::function<void(int tick)> onTick;  // after each tick is counted
  std::vector<std::string> asked;
};

// Three stages: no local folder, where the shared table itself is opened; a local folder, where an
// empty copy is made once and then reused; and a copy that can't be made.
TEST_F(WorkCopyTest, CopiesOnceThenKeepsTheCopy) {
  EXPECT_TRUE(LocalUse("TEMP"));
  EXPECT_EQ(rt::Alias(), "TEMP");
  EXPECT_EQ(rt::LastRec(), 3) << "without a local folder the table itself";
  rt::DbCloseAll();

  std::filesystem::create_directories(dir_ / "local");
  // The marker that MyDir looks for; without it the local folder would be refused.
  libtest::MakeTable("vornlog.dbf", {{"NAME", "C", 1}});
  const std::string local = (dir_ / "local").string() + "/";
  ASSERT_TRUE(MyDir(local));
  EXPECT_TRUE(LocalUse("TEMP", Value(false)));
  EXPECT_EQ(rt::LastRec(), 0) << "a fresh copy is emptied";
  // The new record marks this copy. Had the next open made a fresh one, LastRec would be 0 again.
  rt::DbAppend();
  rt::DbCloseAll();
  EXPECT_TRUE(LocalUse("TEMP", Value(false)));
  EXPECT_EQ(rt::LastRec(), 1) << "the copy is kept";
  rt::DbCloseAll();
  EXPECT_EQ(libtest::FirstFields("TEMP.dbf").size(), 3u) << "the shared table is untouched";

  // A folder in the copy's place: the copy fails, and that is seen.
  std::filesystem::remove(dir_ / "local" / "TEMP.dbf");
  // The file has to go first, since a directory can't be created where a file of that name stands.
  std::filesystem::create_directories(dir_ / "local" / "TEMP.dbf");
  // The opens above may have ticked too; only the failing copy is to be counted.
  ticks = 0;
  EXPECT_THROW(LocalUse("TEMP", {}, {}, Value(3)), Quitted);
  EXPECT_EQ(asked, (std::vector<std::string>{"Cannot CopyTEMP"}));
  // A wait of 3 gives four ticks before the question is asked.
  EXPECT_EQ(ticks, 4);
}

// The program's end during the copy stops it: no memo file lands beside a
// table that was not copied, nothing is asked and nothing opened.
TEST_F(WorkCopyTest, AQuitDuringTheCopyCopiesNothingMore) {
  libtest::MakeTable("MEMOS.dbf", {{"NAME", "C", 10}, {"NOTE", "M", 10}}, {Value("A")});
  // Shows that the table really has a memo file. Without one, the check below that none was copied
  // would pass for nothing.
  ASSERT_TRUE(rt::File("MEMOS.dbt"));
  libtest::MakeTable("vornlog.dbf", {{"NAME", "C", 1}});
  std::filesystem::create_directories(dir_ / "local" / "MEMOS.dbf");  // a folder in the copy's place
  ASSERT_TRUE(MyDir((dir_ / "local").string() + "/"));
  // The quit is posted from inside the second tick, while the copy is still being retried, so the
  // wait itself has to notice it.
  onTick = [](int tick) {
    if (tick == 2) rt::PostAppEvent(rt::gui::event::kQuit);
  };
  // The call returns false and throws no Quitted: a quit already in the queue ends the wait
  // without going through the quit service.
  EXPECT_FALSE(LocalUse("MEMOS"));
  EXPECT_EQ(ticks, 2) << "nothing waited for after the quit";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "local" / "MEMOS.dbt")) << "a memo file without its table";
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(rt::Select(Value("MEMOS")), 0) << "nothing opened";
  Value mp1, mp2, target;
  // Empties the queue without waiting, so that no quit event is left over for a later test in this
  // process.
  while (rt::AppEvent(mp1, mp2, target, Value(0)) != rt::gui::event::kNone) {
  }
}

TEST_F(WorkCopyTest, SeekItComesBack) {
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "TEMP"));
  ASSERT_TRUE(rt::DbCreateIndex("TEMP", "NAME"));
  // Record 3 is neither the result of the first search nor that of the second, so standing on it
  // afterwards shows that the position was put back.
  rt::DbGoto(3);
  // The block is evaluated while the table stands on the record found, which is how a record
  // number of 2 comes back although the table ends on 3.
  Value recno = rt::NewBlock([](rt::ValueList&) { return Value(double(rt::RecNo())); });
  EXPECT_EQ(MySeekIt(Value("B"), recno).num(), 2);
  EXPECT_EQ(rt::RecNo(), 3);
  // A key that isn't found leaves the table one past its last record: 3 records, so 4.
  EXPECT_EQ(MySeekIt(Value("Z"), recno).num(), 4) << "the end of the table";
  EXPECT_EQ(rt::RecNo(), 3);
}

TEST_F(WorkCopyTest, OpenFileAndSetStateLeaveTheCallerAsItWas) {
  libtest::MakeTable("OTHER.dbf", {{"NAME", "C", 10}}, {Value("X"), Value("Y")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "OTHER"));
  // Not the first record, where a newly opened table stands, so a reopened OTHER would be noticed.
  rt::DbGoto(2);
  rt::ArrayPtr state = MyOpenFile("TEMP");
  EXPECT_EQ(rt::Alias(), "TEMP");
  // TEMP was not open before MyOpenFile, so restoring the state closes it as well as returning to
  // OTHER.
  MySetState(state);
  EXPECT_EQ(rt::Alias(), "OTHER");
  EXPECT_EQ(rt::RecNo(), 2);
  EXPECT_EQ(rt::Select(Value("TEMP")), 0) << "closed again";

  // The second half has TEMP open beforehand. Now MyOpenFile must not cause it to be closed, and
  // the move to record 1 must be undone.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "TEMP"));
  rt::DbGoto(3);
  rt::DbSelectArea(Value("OTHER"));
  state = MyOpenFile("TEMP");
  rt::DbGoto(1);
  MySetState(state);
  EXPECT_EQ(rt::Alias(), "OTHER");
  rt::DbSelectArea(Value("TEMP"));
  EXPECT_EQ(rt::RecNo(), 3) << "left open where it stood";
}

TEST_F(WorkCopyTest, StdOpenTakesTheTablesIndexesFromTheDictionary) {
  libtest::MakeTable("CLIENTS.dbf", {{"NAME", "C", 10}, {"FIN", "C", 7}}, {Value("ANN")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "CLIENTS"));
  ASSERT_TRUE(rt::DbCreateIndex("CLIENTS", "NAME"));
  ASSERT_TRUE(rt::DbCreateIndex("CLIENTS2", "FIN"));
  // This index has the same key as CLIENTS2 and does exist on disk, so only its name can keep it
  // from being opened with CLIENTS.
  ASSERT_TRUE(rt::DbCreateIndex("ORDERS", "FIN"));
  rt::DbCloseAll();
  // The dictionary names the files. Those beginning with the table's name are taken in this order,
  // which gives NAME as the first index and FIN as the second.
  libtest::MakeTable("FILEDICT.DBS", {{"FILE_NAME", "C", 12}},
                     {Value("AGENTS"), Value("CLIENTS"), Value("CLIENTS2"), Value("CLIENTS3"), Value("ORDERS")});
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "TEMP"));
  EXPECT_TRUE(MyStdOpen("CLIENTS"));
  EXPECT_EQ(rt::Alias(), "CLIENTS");
  EXPECT_EQ(rt::IndexKey(1), "NAME");
  EXPECT_EQ(rt::IndexKey(2), "FIN");
  EXPECT_EQ(rt::IndexKey(3), "") << "CLIENTS3 has no file; ORDERS is another table's";
  // The dictionary is closed again once the names have been read.
  EXPECT_EQ(rt::Select(Value("FILEDICT")), 0);
  rt::DbCloseArea();
  rt::DbSelectArea(Value("TEMP"));
  // A failed open has to return to the area that was selected before, here TEMP.
  EXPECT_FALSE(MyStdOpen("MISSING"));
  EXPECT_EQ(rt::Alias(), "TEMP");
}

}  // namespace
