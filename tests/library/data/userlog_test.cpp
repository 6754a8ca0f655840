// The opens that give messages and the user log they write their notes to.

#include "library/data/userlog.h"

#include <gtest/gtest.h>

#include "library/data/procedures.h"
#include "library/data/tableopens.h"
#include "library/util/filehelpers.h"
#include "library/util/usernotes.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/data/fakeprompts.h"
#include "tests/library/data/tablemaker.h"
#include "tests/library/testfolder.h"

namespace {

using rt::Value;

// Fixture that gives every test a fresh empty log and a two-record client table, with the log
// switch turned on. Tests act through the kp calls, then read the results from two places: the log
// table through Notes(), and the message boxes recorded in prompts_.
class UserLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    libtest::MakeTable("dfLog.dbf", {{"DATE", "D", 8}, {"TIME", "C", 8}, {"NOTE", "C", 45}});
    libtest::MakeTable("clients.dbf", {{"NAME", "C", 10}}, {Value("ANN"), Value("BOB")});
    // The call hands back the state the switch had before it, which TearDown needs because the
    // switch outlives the fixture.
    wasOn_ = kpSetUserLog(Value(true));
  }
  // Several tests end with areas still open. They are closed here, before the members, dir_ among
  // them, are destroyed.
  void TearDown() override {
    kpSetUserLog(Value(wasOn_));
    rt::DbCloseAll();
  }
  // Reads field 3, NOTE, of each record in the order written. Trimming removes the blanks that pad
  // the field to 45, so an empty note comes back as "". The area current before the call is
  // selected again afterwards.
  std::vector<std::string> Notes() {
    std::vector<std::string> notes;
    for (const Value& note : libtest::FirstFields("dfLog.dbf", 3)) notes.push_back(rt::Trim(note.text()));
    return notes;
  }

  libtest::TempFolder dir_{"userlog"};
  libtest::FakePrompts prompts_;
  bool wasOn_ = false;
};

// A dot in a folder name is not an extension: "/data.old/clients" still gets ".dbf", with either
// kind of slash, while "clients.dat" is left as it is.
TEST(TableExtension, AddedOnlyWhenTheNameHasNone) {
  struct Case {
    const char* given;
    const char* opened;
  } cases[] = {
      {"clients", "clients.dbf"},
      {"c:\\data.old\\clients", "c:\\data.old\\clients.dbf"},
      {"/data.old/clients", "/data.old/clients.dbf"},
      {"clients.dat", "clients.dat"},
  };
  for (const Case& c : cases) EXPECT_EQ(data::WithTableExtension(c.given), c.opened) << c.given;
}

// A call without a value only reads the switch. If it starts off, the calls return false, false,
// true, true, false, and the last one also puts the starting state back.
TEST(UserLogSwitch, ReportsTheSwitchBeforeTheCall) {
  bool was = kpSetUserLog();
  EXPECT_EQ(kpSetUserLog(Value(true)), was);
  EXPECT_TRUE(kpSetUserLog());
  EXPECT_TRUE(kpSetUserLog(Value(false)));
  EXPECT_FALSE(kpSetUserLog(Value(was)));
}

// The 60 characters are cut to the 45 that NOTE holds, and a call without a note still adds a
// record.
TEST_F(UserLogTest, NotesAreCutToTheFieldAndTheCurrentAreaStays) {
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "clients"));
  kpLog(Value(std::string(60, 'x')));
  kpLog();
  EXPECT_EQ(rt::Alias(), "CLIENTS");
  EXPECT_EQ(Notes(), (std::vector<std::string>{std::string(45, 'x'), ""}));
  EXPECT_TRUE(prompts_.told.empty());
}

TEST_F(UserLogTest, NothingIsWrittenWhileTheSwitchIsOff) {
  kpSetUserLog(Value(false));
  kpLog(Value("not written"));
  EXPECT_TRUE(Notes().empty());
  EXPECT_TRUE(prompts_.told.empty());
}

TEST_F(UserLogTest, ALogThatCannotBeOpenedGivesOneMessageAndNoEndlessCalls) {
  // Another area holds the log exclusive: the log's own open fails, and the
  // open's note would go back into the log.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "dfLog.dbf", Value("HOLDER"), Value(false)));
  kpLog(Value("lost"));
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_EQ(prompts_.told[0], (std::vector<std::string>{"Can't open user log", "Notify System Administrator"}));
  EXPECT_EQ(rt::Alias(), "HOLDER");
}

TEST_F(UserLogTest, AMissingLogIsTold) {
  ASSERT_EQ(rt::FErase("dfLog.dbf"), 0);
  kpLog(Value("lost"));
  ASSERT_EQ(prompts_.told.size(), 1u);
  EXPECT_EQ(prompts_.told[0][0], "Can't find user log");
}

TEST_F(UserLogTest, FileCopyNotesGoToTheLog) {
  // The writer is emptied first, so a note can reach the log only through what the registration
  // installs, not through a writer set earlier.
  auto previous = util::SetUserNoteWriter({});
  RegisterDataProcedures();
  EXPECT_FALSE(kpFcopy("missing.txt", "copy.txt"));
  util::SetUserNoteWriter(previous);
  std::vector<std::string> notes = Notes();
  ASSERT_EQ(notes.size(), 1u);
  // rfind from position 0 matches only at the start, so this checks the prefix and leaves the rest
  // of the note open.
  EXPECT_EQ(notes[0].rfind("    kpFcopy can`t open source file - ", 0), 0u) << notes[0];
}

TEST_F(UserLogTest, OpenChoosesTheAliasWhenNoneIsGiven) {
  std::string alias;
  ASSERT_TRUE(kpOpenDbf("clients", alias));
  EXPECT_EQ(alias, "CLIENTS");
  EXPECT_EQ(rt::Alias(), "CLIENTS");
}

// Four opens fail in turn, and the order matters: told is counted across them, and the log must
// list their notes in the same sequence.
TEST_F(UserLogTest, FailedOpensNoteWhyAndShowIt) {
  // A block of the test's own, so that the check by pointer below can tell whether kpOpenDbf put
  // back exactly what it found.
  rt::BlockPtr own = rt::NewBlock([](rt::ValueList&) { return Value(false); });
  Value before = rt::ErrorBlock(Value(own));
  std::string alias;
  EXPECT_FALSE(kpOpenDbf("missing", alias, {}, {}, Value("owner")));
  EXPECT_EQ(prompts_.told.back(), (std::vector<std::string>{"missing.dbf is missing"}));
  EXPECT_EQ(prompts_.looks.back().owner, Value("owner"));
  EXPECT_EQ(prompts_.looks.back().icon, Value(14));
  EXPECT_TRUE(prompts_.looks.back().colours.isNil());

  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "clients", Value("TAKEN"), Value(false)));
  alias = "TAKEN";
  // The table differs from the one TAKEN holds, so it is the alias alone that refuses this open.
  EXPECT_FALSE(kpOpenDbf("dfLog", alias));
  EXPECT_EQ(prompts_.told.back()[0], "File already open with alias \"TAKEN\"");

  alias = "SECOND";
  EXPECT_FALSE(kpOpenDbf("clients", alias, Value("exclusive"))) << "held exclusive by TAKEN";
  EXPECT_EQ(prompts_.told.back(), (std::vector<std::string>{"File opening error", "Notify System Administrator"}));
  ASSERT_TRUE(prompts_.looks.back().colours.isArray());
  EXPECT_EQ(prompts_.looks.back().colours.array()->items, util::WhiteOnRed().array()->items) << "a failed open warns";
  EXPECT_EQ(rt::Select(Value("SECOND")), 0);

  alias.clear();
  // Suppressing stops the box but not the note, so told stays at three while the log gets a fourth
  // entry. With the alias empty, that note names none.
  EXPECT_FALSE(kpOpenDbf("clients", alias, Value("Shared"), {}, {}, Value(true)));
  EXPECT_EQ(prompts_.told.size(), 3u) << "suppressed: no box";
  EXPECT_EQ(rt::ErrorBlock().block(), own) << "the error block in force before is back";
  rt::ErrorBlock(before);
  EXPECT_EQ(Notes(), (std::vector<std::string>{
                         "missing.dbf is missing", "  File already open with alias \"TAKEN\"",
                         "  File opening error, \"SECOND\" - Recover", "  File opening error, kpOpenDbf Recover"}));
}

// A second open under another alias shows how the first was made: it succeeds beside a shared open
// and is refused beside an exclusive one, even when it asks for shared itself. An empty mode
// counts as exclusive. Closing everything each round frees the table and both aliases for the
// next.
TEST_F(UserLogTest, ModesOpenSharedOnlyWhenTheyBeginWithShared) {
  for (const char* mode : {"shared", "Shared", "SHARED"}) {
    std::string first = "FIRST", second = "SECOND";
    ASSERT_TRUE(kpOpenDbf("clients", first, Value(mode)));
    EXPECT_TRUE(kpOpenDbf("clients", second, Value(mode))) << mode;
    rt::DbCloseAll();
  }
  for (const char* mode : {"", "exclusive", "excl"}) {
    std::string first = "FIRST", second = "SECOND";
    ASSERT_TRUE(kpOpenDbf("clients", first, Value(mode)));
    EXPECT_FALSE(kpOpenDbf("clients", second, Value("shared"), {}, {}, Value(true))) << mode;
    rt::DbCloseAll();
  }
}

TEST_F(UserLogTest, NetUseOpensAllOrNone) {
  rt::ArrayPtr list = rt::NewArray({Value(rt::NewArray({Value("clients")})),
                                    Value(rt::NewArray({Value("dfLog"), Value("LOG"), Value("shared")})),
                                    Value(rt::NewArray({Value("missing")}))});
  // The first two tables can be opened and the third is missing, so neither alias may be left in
  // use afterwards.
  EXPECT_FALSE(kpNetUse(list));
  EXPECT_EQ(rt::Select(Value("CLIENTS")), 0);
  EXPECT_EQ(rt::Select(Value("LOG")), 0);
  EXPECT_EQ(list->at(1).array()->size(), 4u) << "entries are padded in place";

  list->items.pop_back();
  // The same list, now without the missing table and with its entries already padded, must open
  // normally. The last table opened stays current.
  EXPECT_TRUE(kpNetUse(list));
  EXPECT_NE(rt::Select(Value("CLIENTS")), 0);
  EXPECT_EQ(rt::Alias(), "LOG");
}

}  // namespace
