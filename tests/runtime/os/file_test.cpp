#include "runtime/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <string>

#include "tempfolder.h"
#include "tests/support/await.h"

namespace rt::os {
namespace {

class FileTest : public rt::testing::TempFolder {
 protected:
  void TearDown() override {
    ClearIoFaults();
    CoarsenFileTimesForTests(0);
    SetStampClockForTests({});
    TempFolder::TearDown();
  }
  File make(const std::string& name, const std::string& bytes) {
    makeFile(name, bytes);
    File f = File::Open(path(name), true);
    EXPECT_TRUE(f.valid());
    return f;
  }
  static std::string Contents(const File& f) {
    std::string bytes(size_t(f.size()), '\0');
    EXPECT_TRUE(f.readAt(bytes.data(), bytes.size(), 0));
    return bytes;
  }
};

TEST_F(FileTest, InjectedFaultsFailOnlyTheMatchingOperations) {
  File data = make("t.dbf", "0123456789");
  File other = make("t.ntx", "abc");
  InjectIoFault(IoFault::FailedWrite, ".dbf", 1);
  EXPECT_TRUE(other.writeAt("x", 1, 0)) << "another file";
  EXPECT_TRUE(data.writeAt("A", 1, 0)) << "skipped";
  EXPECT_FALSE(data.writeAt("B", 1, 1));
  EXPECT_NE(0, data.error());
  EXPECT_TRUE(data.writeAt("C", 1, 2)) << "the fault is used up";
  EXPECT_EQ("A1C3456789", Contents(data));

  InjectIoFault(IoFault::FailedSync, ".dbf");
  EXPECT_TRUE(data.writeAt("D", 1, 3)) << "a sync fault leaves writes alone";
  EXPECT_FALSE(data.sync());
  EXPECT_TRUE(data.sync());
}

TEST_F(FileTest, AFailedOrShortWriteCanLeaveTheFileAsItWas) {
  for (IoFault fault : {IoFault::FailedWrite, IoFault::ShortWrite}) {
    File f = make("f" + std::to_string(int(fault)), "0123456789");
    InjectIoFault(fault, "");
    EXPECT_FALSE(f.writeAtOrRestore("abcdefgh", 8, 6));  // past the end: the length comes back too
    EXPECT_EQ("0123456789", Contents(f)) << int(fault);
    ClearIoFaults();
  }
}

TEST_F(FileTest, LocksOfTwoDescriptionsExcludeEachOther) {
  make("l", "x");
  File a = File::Open(path("l"), true), b = File::Open(path("l"), false);
  ASSERT_TRUE(a.valid() && b.valid());
  EXPECT_TRUE(a.tryLock(kLockBase + 5, 1, LockKind::Write));
  EXPECT_FALSE(b.tryLock(kLockBase + 5, 1, LockKind::Read));
  EXPECT_TRUE(b.tryLock(kLockBase + 6, 1, LockKind::Read));
  EXPECT_FALSE(b.lockWithin(kLockBase, 10, LockKind::Read, 5));
  EXPECT_EQ(EAGAIN, b.error()) << "held by another through the wait";
  a.close();  // closing drops the description's locks
  EXPECT_TRUE(b.tryLock(kLockBase, 10, LockKind::Read));
}

// A waiting lock the system refuses says so, with the system's error, and
// holds nothing; a refused lock fault leaves writes and the locks of other
// files alone.
TEST_F(FileTest, AWaitingLockTheSystemRefusesFailsAndHoldsNothing) {
  make("w.dbt", "x");
  File a = File::Open(path("w.dbt"), true), b = File::Open(path("w.dbt"), true);
  File other = make("w.ntx", "y");
  ASSERT_TRUE(a.valid() && b.valid());
  InjectIoFault(IoFault::FailedLock, ".dbt", 1);
  EXPECT_TRUE(other.lockWait(kLockBase, 1, LockKind::Write)) << "another file";
  EXPECT_TRUE(a.writeAt("z", 1, 0)) << "a lock fault leaves writes alone";
  EXPECT_TRUE(a.lockWait(kLockBase + 1, 1, LockKind::Write)) << "skipped";
  EXPECT_FALSE(a.lockWait(kLockBase, 1, LockKind::Write));
  EXPECT_EQ(ENOLCK, a.error());
  EXPECT_TRUE(b.tryLock(kLockBase, 1, LockKind::Write)) << "the refused lock is not held";
  b.unlock(kLockBase, 1);
  EXPECT_TRUE(a.lockWait(kLockBase, 1, LockKind::Write)) << "the fault is used up";
}

// Locks the system itself refuses (no seam): a waiting lock fails with the
// system's error, and the try-locks the retry loops rely on say false.
TEST_F(FileTest, LocksTheSystemItselfRefusesAreNotGranted) {
  make("s", "x");
  File readOnly = File::Open(path("s"), false);
  File writable = File::Open(path("s"), true);
  ASSERT_TRUE(readOnly.valid() && writable.valid());
  const struct {
    const char* what;
    File& file;
    int64_t start, length;
    int error;
  } cases[] = {
      {"a write lock on a read-only open", readOnly, kLockBase, 1, EBADF},
      {"a range before the file's start", writable, -1, 1, EINVAL},
      {"a range past the largest offset", writable, std::numeric_limits<int64_t>::max() - 1, 4, EOVERFLOW},
  };
  for (const auto& c : cases) {
    // A bounded wait tells the refusal as it comes, not a wait run out.
    EXPECT_FALSE(c.file.lockWithin(c.start, c.length, LockKind::Write, 5)) << c.what;
    EXPECT_EQ(c.error, c.file.error()) << c.what;
    EXPECT_FALSE(c.file.lockWait(c.start, c.length, LockKind::Write)) << c.what;
    EXPECT_EQ(c.error, c.file.error()) << c.what;
    EXPECT_FALSE(c.file.tryLock(c.start, c.length, LockKind::Write)) << c.what;
  }
}

// A write through another description, one that keeps the length and sets
// the modification time back as it was, made at once after the stamp was
// taken, still gives another stamp; reads and locks give the same one.
TEST_F(FileTest, EveryWriteGivesTheFileAnotherStampReadsAndLocksDoNot) {
  File mine = make("s.ntx", "0123456789");
  const auto before = mine.stamp();
  ASSERT_TRUE(before);
  char byte = 0;
  ASSERT_TRUE(mine.readAt(&byte, 1, 3));
  ASSERT_TRUE(mine.tryLock(kLockBase, 1, LockKind::Write));
  mine.unlock(kLockBase, 1);
  EXPECT_EQ(before, mine.stamp()) << "a read and a lock";

  const int theirs = ::open(path("s.ntx").c_str(), O_RDWR);
  ASSERT_GE(theirs, 0);
  struct stat st {};
  ASSERT_EQ(0, ::fstat(theirs, &st));
  ASSERT_EQ(1, ::pwrite(theirs, "X", 1, 3));
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(0, ::futimens(theirs, times));
  ::close(theirs);
  const auto after = mine.stamp();
  ASSERT_TRUE(after);
  EXPECT_EQ(before->modifiedNs, after->modifiedNs) << "set back";
  EXPECT_EQ(before->size, after->size);
  EXPECT_NE(before, after);
}

// The step two writes may share a time in: the clock tick beside the step
// the times' fractions of a second show, whole seconds giving 2 s.
TEST_F(FileTest, TheStepOfFileTimesIsLearnedFromTheirFractions) {
  const int64_t tick = StampStepNs(1, 1) - 1;
  ASSERT_GT(tick, 0);
  const struct {
    int64_t modifiedNs, changedNs, step;
  } cases[] = {
      {5'000'000'000, 7'000'000'000, 2'000'000'000},  // whole seconds
      {5'000'000'000, 7'020'000'000, 10'000'000},     // hundredths
      {5'120'000'000, 7'020'000'000, 10'000'000},
      {5'500'000'000, 7'500'000'000, 100'000'000},    // at most a tenth with a fraction
      {5'000'000'100, 7'000'000'000, 100},
      {5'123'456'789, 7'123'456'789, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tick + c.step, StampStepNs(c.modifiedNs, c.changedNs)) << c.modifiedNs << " " << c.changedNs;
  }
}

// A stamp is settled once a step has passed since the file's last change; on
// times that move once a second (the seam), not within a second of a write.
TEST_F(FileTest, AStampSettlesAStepAfterTheFilesLastChange) {
  File f = make("s", "x");
  ASSERT_TRUE(f.writeAt("y", 1, 0));
  EXPECT_TRUE(rt::testing::AwaitTrue([&] { return f.stamp()->settled; }));
  CoarsenFileTimesForTests(1'000'000'000);
  ASSERT_TRUE(f.writeAt("z", 1, 0));
  const auto coarse = f.stamp();
  ASSERT_TRUE(coarse);
  EXPECT_EQ(0, coarse->modifiedNs % 1'000'000'000);
  EXPECT_EQ(0, coarse->changedNs % 1'000'000'000);
  EXPECT_FALSE(coarse->settled);
}

// What settles a stamp is the change time, which the system sets itself:
// a modification time set back an hour, read by a clock at the file's change,
// leaves the stamp unsettled.
TEST_F(FileTest, AModificationTimeSetBackSettlesNoStamp) {
  File f = make("s", "x");
  ASSERT_TRUE(f.writeAt("y", 1, 0));
  struct stat st {};
  ASSERT_EQ(0, ::fstat(f.descriptor(), &st));
  timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec -= 3600;
  ASSERT_EQ(0, ::futimens(f.descriptor(), times));
  ASSERT_EQ(0, ::fstat(f.descriptor(), &st));
  const int64_t changed = int64_t(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
  SetStampClockForTests([&] { return changed; });
  const auto stamp = f.stamp();
  ASSERT_TRUE(stamp);
  EXPECT_FALSE(stamp->settled);
}

// The clock is read before the file's times: a write made after the clock
// was read (here, within the clock's read, as another process would) is in
// the stamp, or the stamp is not settled, however late the clock says it is.
TEST_F(FileTest, AWriteWhileAStampIsTakenIsInItUnlessItIsUnsettled) {
  File f = make("s", "x");
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return f.stamp()->settled; }));
  SetStampClockForTests([&] {
    const int theirs = ::open(path("s").c_str(), O_WRONLY | O_APPEND);
    const bool wrote = theirs >= 0 && ::write(theirs, "z", 1) == 1;
    ::close(theirs);
    EXPECT_TRUE(wrote);
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return (int64_t(now.tv_sec) + 3600) * 1'000'000'000;  // read an hour late
  });
  const auto stamp = f.stamp();
  ASSERT_TRUE(stamp);
  EXPECT_TRUE(!stamp->settled || stamp->size == 2) << "settled, without the write";
}

}  // namespace
}  // namespace rt::os
