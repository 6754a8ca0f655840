// Locks that meet other programs' on one folder: other xBase programs, as
// their layout is known from their system calls, and copies of this program
// with the lock layout they had before the file lock left the append byte.
// Each other program is a stand-in in a child process (xbasestandin.h).

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <thread>

#include "runtime/os/wholefilelock.h"
#include "runtime/table/littleendian.h"
#include "tabletest.h"
#include "tests/support/await.h"
#include "xbasestandin.h"

namespace rt::table::test {
namespace {

constexpr int kNotesOffset = 11;  // NOTES follows the flag byte and NAME

class OtherProgramsTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    create("t", {Field("NAME", "C", 10), Field("NOTES", "M", 10)});
  }
  void TearDown() override {
    os::SimulateFileSystemType(std::nullopt);
    TableTest::TearDown();
  }
  bool open(bool shared) { return DbUseArea(true, {}, path("t"), {}, shared, false); }
  // The count in the table's header, as the file holds it now.
  uint32_t countOnFile() const {
    std::string bytes = ReadBytes(path("t.dbf"));
    return U32(reinterpret_cast<const unsigned char*>(bytes.data()) + 4);
  }
  // Whether a stand-in's flock of `kind` on `file` is refused now.
  bool theirLockRefused(const char* file, int kind) {
    return ExitCodeOfChild([&] { return standin::WholeFileLock(path(file), kind) ? 0 : 1; }) == 1;
  }
  static std::string StandInRecord() { return " standin" + std::string(13, ' '); }
};

const char* KindName(int kind) { return kind == LOCK_EX ? "exclusive" : "shared"; }

// Their shared opens meet our shared opens; every other pair refuses the
// later open at once, whichever came first.
TEST_F(OtherProgramsTest, OpensMeetTheirWholeFileLocksBothWays) {
  const struct {
    int theirs;
    bool oursShared;
    bool meet;
  } cases[] = {{LOCK_SH, true, true}, {LOCK_SH, false, false}, {LOCK_EX, true, false}, {LOCK_EX, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("theirs ") + KindName(c.theirs) + ", ours " + (c.oursShared ? "shared" : "exclusive"));
    {
      HeldInChild theirs([&] {
        return standin::WholeFileLock(path("t.dbf"), c.theirs) && standin::WholeFileLock(path("t.dbt"), c.theirs);
      });
      ASSERT_TRUE(theirs.took());
      errors.clear();
      EXPECT_EQ(c.meet, open(c.oursShared)) << "ours after theirs";
      if (!c.meet) {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(gen::kSharedOpen, errors.back()->genCode);
      }
      DbCloseAll();
    }
    ASSERT_TRUE(open(c.oursShared));
    EXPECT_EQ(!c.meet, theirLockRefused("t.dbf", c.theirs)) << "theirs after ours";
    EXPECT_EQ(!c.meet, theirLockRefused("t.dbt", c.theirs)) << "theirs after ours, memo file";
    DbCloseAll();
  }
}

TEST_F(OtherProgramsTest, AMemoFileTheyHoldExclusiveRefusesTheTable) {
  HeldInChild theirs([&] { return standin::WholeFileLock(path("t.dbt"), LOCK_EX); });
  ASSERT_TRUE(theirs.took());
  EXPECT_FALSE(open(true));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(gen::kSharedOpen, errors.back()->genCode);
}

// A pack or zap swaps in new files: they are ours exclusively as the old ones were.
TEST_F(OtherProgramsTest, PackAndZapKeepTheirOpensOut) {
  ASSERT_TRUE(open(false));
  DbAppend();
  FieldPut(2, Value("memo"));
  ASSERT_TRUE(DbPack()) << lastError();
  EXPECT_TRUE(theirLockRefused("t.dbf", LOCK_SH)) << "after a pack";
  ASSERT_TRUE(DbZap()) << lastError();
  EXPECT_TRUE(theirLockRefused("t.dbf", LOCK_SH)) << "after a zap";
  EXPECT_TRUE(theirLockRefused("t.dbt", LOCK_SH)) << "after a zap, memo file";
}

// On a network folder flock would become a lock over the whole file, which
// refuses other machines' record locks; a file system whose flock the system
// refuses for another reason than a conflicting lock does not keep it. On
// both the open goes on and only the share byte keeps copies out.
TEST_F(OtherProgramsTest, OnANetworkFolderOrOneRefusingFlockOnlyTheShareByteStands) {
  const struct {
    const char* name;
    int64_t type;
    int flockError;  // 0: flock is not tried
  } cases[] = {
      {"nfs", 0x6969, 0},
      {"9p, flock refused with ENOLCK", 0x01021997, ENOLCK},
      {"ceph, flock refused with EOPNOTSUPP", 0x00C36400, EOPNOTSUPP},
      {"lustre, flock refused with EINVAL", 0x0BD00BD0, EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    os::SimulateFileSystemType(c.type, c.flockError);
    errors.clear();
    ASSERT_TRUE(open(false)) << lastError();
    EXPECT_FALSE(theirLockRefused("t.dbf", LOCK_EX));
    EXPECT_FALSE(theirLockRefused("t.dbt", LOCK_EX));
    EXPECT_FALSE(open(true)) << "another open of ours";
    DbCloseAll();
    errors.clear();
    EXPECT_TRUE(open(true)) << "shared: " << lastError();
    DbCloseAll();
  }
}

// Our copy writes the memos of odd records, a stand-in those of even ones, in
// step, finding its block and advancing the header slowly: every memo stays
// its record's, beside another xBase program and beside an older copy.
TEST_F(OtherProgramsTest, MemosWrittenBesideTheirsAreAllKept) {
  constexpr int kRuns = 3, kEach = 100;
  constexpr auto kTheirSlowness = std::chrono::microseconds(1500);
  ASSERT_TRUE(open(false));
  for (int i = 0; i < 2 * kEach; ++i) DbAppend();
  DbCloseAll();
  auto text = [](int run, uint32_t n) {
    std::string t = "run " + std::to_string(run) + " record " + std::to_string(n) + " ";
    t.resize(t.size() + n * 97 % 1200, char('a' + n % 26));
    return t;
  };
  struct Progress {
    std::atomic<int> ours, theirs;
  };
  void* shared = mmap(nullptr, sizeof(Progress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, shared);
  auto* progress = new (shared) Progress{};
  // Waits until `done` reached `i`; false when it did not within the patience.
  auto awaitStep = [](const std::atomic<int>& done, int i) {
    const auto until = std::chrono::steady_clock::now() + rt::testing::kPatience;
    while (done.load() < i) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();
    }
    return true;
  };

  for (const LockLayout* layout : {&kOtherProgram, &kOldCopy}) {
    for (int run = 0; run < kRuns; ++run) {
      SCOPED_TRACE(std::string(layout->name) + ", run " + std::to_string(run));
      progress->ours = progress->theirs = 0;
      ASSERT_TRUE(open(true));
      Child theirs([&] {
        int dbf = ::open(path("t.dbf").c_str(), O_RDWR), dbt = ::open(path("t.dbt").c_str(), O_RDWR);
        for (int i = 0; i < kEach; ++i) {
          const uint32_t n = 2 * uint32_t(i) + 2;
          if (!awaitStep(progress->ours, i)) return 3;
          if (!standin::WriteMemo(dbf, dbt, *layout, n, kNotesOffset, text(run, n), kTheirSlowness)) return 2;
          progress->theirs = i + 1;
        }
        return 0;
      });
      for (int i = 0; i < kEach; ++i) {
        const uint32_t n = 2 * uint32_t(i) + 1;
        ASSERT_TRUE(awaitStep(progress->theirs, i));
        DbGoto(long(n));
        ASSERT_TRUE(RLock());
        FieldPut(2, Value(text(run, n)));
        DbUnlock();
        progress->ours = i + 1;
      }
      ASSERT_EQ(0, theirs.exitCode());
      DbCloseAll();

      ASSERT_TRUE(open(true));
      errors.clear();
      int wrong = 0;
      for (uint32_t n = 1; n <= 2 * kEach; ++n) {
        DbGoto(long(n));
        if (FieldGet(2) != Value(text(run, n))) ++wrong;
      }
      EXPECT_EQ(0, wrong) << "memos of " << 2 * kEach << " not their record's";
      DbCloseAll();
    }
  }
  munmap(shared, sizeof(Progress));
}

enum class Party { Ours, OtherProgram, OldCopy };

const LockLayout& LayoutOf(Party p) { return p == Party::OtherProgram ? kOtherProgram : kOldCopy; }
const char* NameOf(Party p) { return p == Party::Ours ? "ours" : LayoutOf(p).name; }

// An append under another's file lock is refused at once, whoever holds it
// and whoever appends; with no file lock held, everyone's append goes in.
TEST_F(OtherProgramsTest, AppendsUnderAFileLockAreRefusedAtOnce) {
  const struct {
    std::optional<Party> holder;
    Party appender;
    bool appended;
  } cases[] = {
      {Party::Ours, Party::OtherProgram, false}, {Party::Ours, Party::OldCopy, false},
      {Party::OtherProgram, Party::Ours, false}, {Party::OldCopy, Party::Ours, false},
      {std::nullopt, Party::OtherProgram, true}, {std::nullopt, Party::OldCopy, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("file lock: ") + (c.holder ? NameOf(*c.holder) : "none") + ", append: " + NameOf(c.appender));
    ASSERT_TRUE(open(true));
    if (c.holder == Party::Ours) {
      ASSERT_TRUE(FLock());
    }
    std::optional<HeldInChild> theirs;
    if (c.holder && c.holder != Party::Ours) {
      theirs.emplace([&] { return standin::FileLock(path("t.dbf"), LayoutOf(*c.holder)); });
      ASSERT_TRUE(theirs->took());
    }
    const uint32_t before = countOnFile();
    if (c.appender == Party::Ours) {
      EXPECT_EQ(c.appended, DbAppend());
      EXPECT_EQ(!c.appended, NetErr());
    } else {
      const int result = ExitCodeOfChild([&] { return standin::Append(path("t.dbf"), LayoutOf(c.appender), StandInRecord()); });
      EXPECT_NE(kHung, result) << "the append waited for the file lock";
      EXPECT_EQ(c.appended ? standin::kAppended : standin::kRefused, result);
    }
    EXPECT_EQ(before + (c.appended ? 1 : 0), countOnFile());
    theirs.reset();
    DbCloseAll();
  }
}

// File locks of every layout exclude each other.
TEST_F(OtherProgramsTest, FileLocksOfEveryLayoutExcludeEachOther) {
  for (Party other : {Party::OtherProgram, Party::OldCopy}) {
    SCOPED_TRACE(NameOf(other));
    ASSERT_TRUE(open(true));
    {
      HeldInChild theirs([&] { return standin::FileLock(path("t.dbf"), LayoutOf(other)); });
      ASSERT_TRUE(theirs.took());
      EXPECT_FALSE(FLock()) << "ours under theirs";
    }
    ASSERT_TRUE(FLock());
    EXPECT_EQ(1, ExitCodeOfChild([&] { return standin::FileLock(path("t.dbf"), LayoutOf(other)) ? 0 : 1; }))
        << "theirs under ours";
    DbCloseAll();
  }
}

}  // namespace
}  // namespace rt::table::test
