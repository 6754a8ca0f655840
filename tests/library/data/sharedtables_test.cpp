#include "library/data/sharedtables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "library/data/errorsys.h"
#include "library/data/guarded.h"
#include "library/data/waitwindow.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/testfolder.h"
#include "tests/runtime/os/winapi/childprocess.h"

namespace {

using rt::Value;

struct Quitted {
  std::string reason;
};

struct Runaway {};

// Wait services on a fake clock: each tick advances it and may return a
// scripted key; the questions answer from a script.
class FakeWait {
 public:
  FakeWait() {
    previous_ = data::SetWaitServices({
        .tick = [this](double seconds) {
          clock += seconds;
          // A wait whose limit is mishandled would spin on the fake clock for ever.
          if (++ticks > kTickBound) {
            ADD_FAILURE() << "the wait did not end within " << kTickBound << " ticks";
            throw Runaway{};
          }
          if (onTick) onTick(ticks);
          auto key = keys.find(ticks);
          return key == keys.end() ? 0 : key->second;
        },
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
          questions.push_back({ticks, lines});
          int answer = answers.empty() ? 1 : answers.front();
          if (!answers.empty()) answers.erase(answers.begin());
          return answer;
        },
        .showWindow = [this](const std::string& text, int halfSeconds) {
          windows.push_back({ticks, text, halfSeconds});
          shown = true;
        },
        .clearWindow = [this] { shown = false; },
        .quit = [](const std::string& reason) { throw Quitted{reason}; },
    });
  }
  ~FakeWait() { data::SetWaitServices(previous_); }

  struct Question {
    int tick;
    std::vector<std::string> lines;
  };
  struct Window {
    int tick;
    std::string text;
    int halfSeconds;
  };
  static constexpr int kTickBound = 10000;
  double clock = 0;
  int ticks = 0;
  std::map<int, int> keys;  // tick -> key
  std::vector<int> answers;
  std::function<void(int)> onTick;
  std::vector<Question> questions;
  std::vector<Window> windows;
  bool shown = false;

 private:
  data::WaitServices previous_;
};

// A spec whose try succeeds at try number `succeedAt` (0: never).
data::WaitSpec Spec(int* tries, int succeedAt) {
  data::WaitSpec spec;
  spec.attempt = [tries, succeedAt] { return ++*tries == succeedAt; };
  spec.windowText = [] { return std::string("File Open CLIENTS"); };
  spec.retryQuitLines = [] { return std::vector<std::string>{"Cannot UseCLIENTS"}; };
  spec.quitReason = [] { return std::string("Couldn't Use file CLIENTS"); };
  return spec;
}

TEST(WaitFor, WindowFromTheThirdTickUntilSuccess) {
  FakeWait fake;
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 6);
  spec.tickSeconds = 1;
  spec.halfSecondsPerTick = 2;
  EXPECT_TRUE(data::WaitFor(spec));
  EXPECT_EQ(tries, 6);
  EXPECT_EQ(fake.ticks, 5);
  ASSERT_EQ(fake.windows.size(), 3u);
  EXPECT_EQ(fake.windows[0].tick, 3);
  EXPECT_EQ(fake.windows[0].halfSeconds, 6);
  EXPECT_EQ(fake.windows[0].text, "File Open CLIENTS");
  EXPECT_FALSE(fake.shown) << "the window is removed on success";
}

TEST(WaitFor, LimitRunsOut) {
  FakeWait fake;
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 0);
  spec.tickSeconds = 1;
  spec.unlimited = false;
  spec.limitSeconds = 5;
  EXPECT_FALSE(data::WaitFor(spec));
  EXPECT_EQ(fake.ticks, 5);
  EXPECT_EQ(fake.clock, 5);
  EXPECT_FALSE(fake.shown);
}

TEST(WaitFor, TickBeforeEachTryForFileLocks) {
  FakeWait fake;
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 0);
  spec.attemptAfterTick = true;
  spec.unlimited = false;
  spec.limitSeconds = 1;
  EXPECT_FALSE(data::WaitFor(spec));
  EXPECT_EQ(tries, 2);
  EXPECT_EQ(fake.clock, 1);
}

TEST(WaitFor, EscapeContinueThenTimeoutAsksRetryOrQuitAtOnce) {
  FakeWait fake;
  fake.keys = {{4, 27}, {6, 27}};
  fake.answers = {1, 2, 1};  // Continue; Timeout; " Retry "
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 12);
  EXPECT_TRUE(data::WaitFor(spec));
  ASSERT_EQ(fake.questions.size(), 3u);
  EXPECT_EQ(fake.questions[0].lines[0], "Escape Key pressed");
  EXPECT_EQ(fake.questions[1].tick, 6);
  EXPECT_EQ(fake.questions[2].tick, 6);
  EXPECT_EQ(fake.questions[2].lines, (std::vector<std::string>{"Cannot UseCLIENTS"}));
  // Continue left the count alone: the window at tick 5 counts 5.
  EXPECT_EQ(fake.windows[2].tick, 5);
  EXPECT_EQ(fake.windows[2].halfSeconds, 5);
  // After " Retry " the count starts again: no update until its third tick.
  EXPECT_EQ(fake.windows[3].tick, 9);
  EXPECT_EQ(fake.windows[3].halfSeconds, 3);
}

TEST(WaitFor, RetryOrQuitAfter241TicksAndQuitEnds) {
  FakeWait fake;
  fake.answers = {1, 2};  // " Retry ", then " Quit "
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 0);
  try {
    data::WaitFor(spec);
    ADD_FAILURE() << "Quit did not end the program";
  } catch (const Quitted& quitted) {
    EXPECT_EQ(quitted.reason, "Couldn't Use file CLIENTS");
  }
  ASSERT_EQ(fake.questions.size(), 2u);
  EXPECT_EQ(fake.questions[0].tick, 241);
  EXPECT_EQ(fake.questions[1].tick, 482);
}

TEST(WaitFor, QuitWithoutAReasonGivesUp) {
  FakeWait fake;
  fake.keys = {{1, 27}};
  fake.answers = {2, 2};  // Timeout, " Quit "
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 0);
  spec.quitReason = nullptr;
  EXPECT_FALSE(data::WaitFor(spec));
  EXPECT_FALSE(fake.shown);
}

TEST(WaitFor, EscapeIgnoredWhenTheWaitTakesNoKeys) {
  FakeWait fake;
  fake.keys = {{1, 27}};
  int tries = 0;
  data::WaitSpec spec = Spec(&tries, 3);
  spec.escapeAsks = false;
  EXPECT_TRUE(data::WaitFor(spec));
  EXPECT_TRUE(fake.questions.empty());
}

// The program's end reaches a waiting thread as its quit event: the wait
// ends at that tick as a refusal and asks nothing, even where a question was
// due, and the quit stays for the thread's own loop.
TEST(WaitFor, TheProgramsEndRefusesTheWaitWithNoQuestion) {
  struct Case {
    const char* name;
    int quitTick;
    std::map<int, int> keys;
  };
  const Case cases[] = {
      {"while waiting", 5, {}},
      {"with Esc pressed at that tick", 5, {{5, 27}}},
      {"as Retry or Quit is due", 241, {}},
  };
  for (const Case& c : cases) {
    FakeWait fake;
    fake.keys = c.keys;
    fake.onTick = [&c](int tick) {
      if (tick == c.quitTick) rt::PostAppEvent(rt::gui::event::kQuit);
    };
    int tries = 0;
    data::WaitSpec spec = Spec(&tries, 0);
    spec.unlimited = false;
    spec.limitSeconds = 300;
    EXPECT_FALSE(data::WaitFor(spec)) << c.name;
    EXPECT_EQ(fake.ticks, c.quitTick) << c.name;
    EXPECT_TRUE(fake.questions.empty()) << c.name;
    EXPECT_FALSE(fake.shown) << c.name;
    EXPECT_TRUE(rt::QuitPending()) << c.name;
    Value mp1, mp2, target;
    while (rt::AppEvent(mp1, mp2, target, Value(0)) != rt::gui::event::kNone) {
    }
  }
}

// Two processes: tables in a fresh folder, a second copy started by the test.
class ContentionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = (dir_ / "clients.dbf").string();
    Value rows(rt::NewArray({Value(rt::NewArray({Value("NAME"), Value("C"), Value(10), Value(0)}))}));
    ASSERT_TRUE(rt::DbCreate(table_, rows));
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, table_));
    rt::DbAppend();
    rt::DbCloseAll();
    block_ = rt::ErrorBlock();
    ErrorSys();
  }
  void TearDown() override {
    rt::DbCloseAll();
    rt::ErrorBlock(block_);
  }
  std::unique_ptr<testing_support::ChildProcess> Hold(const char* mode) {
    auto child =
        std::make_unique<testing_support::ChildProcess>(std::vector<std::string>{VH_TABLE_HOLDER, table_, mode});
    EXPECT_EQ(child->readLine(), "ready");
    return child;
  }
  // Has `other` end, and so let go, at tick `tick` of the fake clock, which
  // does not wait for it by itself.
  static void LetGoAt(FakeWait& fake, testing_support::ChildProcess& other, int tick) {
    fake.onTick = [&other, tick](int at) {
      if (at == tick) {
        other.closeInput();
        other.wait();
      }
    };
  }
  libtest::TempFolder dir_{"contention"};
  std::string table_;
  Value block_;
};

TEST_F(ContentionTest, NetUseWaitsForAnExclusiveOpenElsewhere) {
  auto other = Hold("excl");
  FakeWait fake;
  LetGoAt(fake, *other, 4);
  EXPECT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value("New")));
  EXPECT_EQ(fake.ticks, 4);
  EXPECT_EQ(rt::Alias(), "CLIENTS");
  EXPECT_EQ(fake.windows.front().halfSeconds, 6);
  EXPECT_FALSE(fake.shown);
}

// Asked to, NetUse opens the table read-only (a table the caller only reads,
// which a read-only file or share would not open for writing), after the
// same wait as any open.
TEST_F(ContentionTest, NetUseOpensReadOnlyWhenAskedAfterTheSameWait) {
  auto other = Hold("excl");
  FakeWait fake;
  LetGoAt(fake, *other, 2);
  ASSERT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value("New"), {}, {}, Value(true)));
  EXPECT_EQ(fake.ticks, 2);
  rt::ErrorPtr failure;
  EXPECT_FALSE(data::RunGuarded([] { rt::FieldPut(1, Value("written")); }, &failure));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->description, "Table is open read-only");
}

TEST_F(ContentionTest, RecLockWaitsForTheOtherCopysLock) {
  auto other = Hold("lock");
  ASSERT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value("New")));
  FakeWait fake;
  LetGoAt(fake, *other, 3);
  EXPECT_TRUE(RecLock());
  EXPECT_EQ(fake.ticks, 3);
}

TEST_F(ContentionTest, EscapeGivesUpCleanly) {
  auto other = Hold("excl");
  FakeWait fake;
  fake.keys = {{2, 27}};
  fake.answers = {2, 2};  // Timeout, " Quit "
  try {
    NetUse(table_, Value("EXCL"), {}, Value(0), Value("New"));
    ADD_FAILURE() << "Quit did not end the program";
  } catch (const Quitted& quitted) {
    EXPECT_EQ(quitted.reason.rfind("Couldn't Use file " + table_, 0), 0u);
  }
  EXPECT_FALSE(rt::Used());
  EXPECT_FALSE(fake.shown);
}

TEST_F(ContentionTest, LimitedWaitsAndOneTry) {
  auto other = Hold("lock");
  ASSERT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value(false)));
  FakeWait fake;
  ASSERT_NO_THROW(EXPECT_FALSE(RecLock(Value(2))));
  EXPECT_EQ(fake.ticks, 4);
  ASSERT_NO_THROW(EXPECT_FALSE(FilLock(Value(-1))));
  EXPECT_EQ(fake.ticks, 4) << "a negative limit tries once";
  rt::DbCloseAll();
  ASSERT_NO_THROW(EXPECT_FALSE(NetUse(table_, Value("Excl"), {}, Value(3), Value(true))));
  EXPECT_EQ(fake.ticks, 7);
  EXPECT_FALSE(rt::Used()) << "the new area stays empty";
}

// The build's file lock goes with the build: another copy takes the table's
// file lock at once, while this copy keeps the table open with its index.
TEST_F(ContentionTest, AnIndexBuildLetsGoOfTheFileLockForAnotherCopy) {
  ASSERT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value(false)));
  FakeWait fake;
  ASSERT_TRUE(data::CreateIndexUnderFileLock((dir_ / "clients").string(), "NAME", Value(0)));
  EXPECT_EQ(fake.ticks, 0) << "nothing held the lock: no wait";
  EXPECT_TRUE(rt::File((dir_ / "clients").string() + rt::OrdBagExt()));
  auto other = Hold("flock");
  other->closeInput();
  EXPECT_EQ(other->wait(), 0) << "the other copy could not lock the table";
}

// In a data folder shared with other users, a symbolic link at the index's
// name may lead to any file of this one (another's text of 4,000 bytes) or to
// nothing: the build under the file lock is refused, naming the link, writes
// nothing through it and makes nothing where it leads; the file lock goes
// all the same, for another copy to take.
TEST_F(ContentionTest, AnIndexBuildUnderTheFileLockWritesNothingThroughALinkAtTheIndexName) {
  const std::string own = std::string(3999, 'o') + "\n";
  std::filesystem::create_directories(dir_ / "elsewhere");
  libtest::WriteAll(dir_ / "elsewhere" / "own.txt", own);
  std::vector<rt::ErrorPtr> told;
  rt::ErrorBlock(Value(rt::NewBlock([&told](rt::ValueList& args) {
    told.push_back(args.at(0).as<rt::Error>());
    return Value(false);
  })));
  const std::filesystem::path index = dir_ / "clients.ntx";
  for (const char* target : {"own.txt", "none.ntx"}) {
    SCOPED_TRACE(target);
    std::filesystem::create_symlink(dir_ / "elsewhere" / target, index);
    told.clear();
    ASSERT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value("New")));
    EXPECT_FALSE(data::CreateIndexUnderFileLock((dir_ / "clients").string(), "NAME", Value(0)));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]->osCode, rt::os::winerr::kStoppedOnSymlink) << told[0]->description;
    EXPECT_EQ(told[0]->fileName, index.string());
    EXPECT_TRUE(std::filesystem::is_symlink(index)) << "the link was replaced";
    EXPECT_EQ(libtest::ReadAll(dir_ / "elsewhere" / "own.txt"), own) << "the link's target was written";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere" / "none.ntx")) << "the link's target was made";
    auto other = Hold("flock");
    other->closeInput();
    EXPECT_EQ(other->wait(), 0) << "the file lock stayed";
    rt::DbCloseAll();
    std::filesystem::remove(index);
  }
}

// An index left unsynced by a writer that is gone cannot be rebuilt while
// another copy holds a record lock: the open goes on without it, and AddRec
// waits as for another's append lock until the rebuild can be made, then
// appends with the index kept.
TEST_F(ContentionTest, AddRecWaitsUntilAnIndexOutOfDateCanBeRebuilt) {
  const std::string index = (dir_ / "clients").string();
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, table_, {}, Value(false)));
  ASSERT_TRUE(rt::DbCreateIndex(index, "NAME"));
  rt::DbCloseAll();
  const std::string file = index + rt::OrdBagExt();
  std::string bytes = rt::MemoRead(file);
  bytes[1021] = 1;  // unsynced, with no writer left to sync it
  ASSERT_TRUE(rt::MemoWrit(file, bytes));
  auto other = Hold("lock");
  ASSERT_TRUE(NetUse(table_, Value("Shared"), {}, Value(0), Value("New")));
  rt::ErrorPtr failure;
  EXPECT_FALSE(data::RunGuarded([&] { rt::OrdListAdd(index); }, &failure));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->genCode, rt::gen::kLock) << failure->description;
  FakeWait fake;
  LetGoAt(fake, *other, 3);
  ASSERT_TRUE(AddRec());
  EXPECT_EQ(fake.ticks, 3);
  rt::FieldPut(1, Value("added"));
  rt::DbUnlock();
  EXPECT_EQ(rt::IndexOrd(), 0) << "kept, but not leading: the caller's order was natural order";
  ASSERT_TRUE(rt::DbSetOrder(1));
  EXPECT_TRUE(rt::DbSeek(Value("added")));
  EXPECT_EQ(rt::RecNo(), 2);
}

TEST_F(ContentionTest, AddLockPutsThePointerBackOnAFilledTable) {
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, table_, {}, Value(true)));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(AddRec());
  rt::DbUnlock();
  for (long record : {3L, 2L}) {
    rt::DbGoto(record);
    EXPECT_TRUE(AddLock());
    EXPECT_EQ(rt::RecNo(), record);
    rt::DbUnlock();
  }
  rt::DbGoBottom();
  rt::DbSkip(1);
  ASSERT_TRUE(rt::Eof());
  EXPECT_TRUE(AddLock());
  EXPECT_TRUE(rt::Eof()) << "the end of the table stays the end";
}

TEST_F(ContentionTest, AddLockOnAnEmptyTableKeepsThePointer) {
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, table_, {}, Value(false)));
  ASSERT_TRUE(rt::DbZap());
  long before = rt::RecNo();
  EXPECT_TRUE(AddLock());
  EXPECT_EQ(rt::RecNo(), before);
}

}  // namespace
