#include "runtime/os/filereplacer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/os/diskrecorder.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "tempfolder.h"
#include "tests/runtime/os/fulldisk.h"

namespace rt::os {
namespace {

using FileReplacerTest = rt::testing::TempFolder;
using Step = ReplaceFailure::Step;

std::string describe(const ReplaceFailure& failure) {
  const char* step = failure.step == Step::kCreate ? "create" : failure.step == Step::kWrite ? "write" : "none";
  return std::string(step) + " " + std::to_string(failure.code);
}

TEST_F(FileReplacerTest, ReplacesTheWholeFileAndLeavesNoTemporary) {
  makeFile("table.dbf", std::string(5000, 'o'));
  EXPECT_FALSE(ReplaceWholeFile(path("table.dbf"), "new"));
  EXPECT_FALSE(ReplaceWholeFile(path("made.dbf"), "made"));
  EXPECT_EQ(contents("table.dbf"), "new");
  EXPECT_EQ(contents("made.dbf"), "made");
  EXPECT_EQ(entryCount(), 2);
}

// One permission rule for every layer: a replaced file keeps its mode, a new
// one follows the umask, a read-only file or a folder is refused.
TEST_F(FileReplacerTest, PermissionsFollowOneRule) {
  makeFile("group.dbf", "old");
  chmod(path("group.dbf").c_str(), 0660);
  makeFile("ro.dbf", "kept");
  chmod(path("ro.dbf").c_str(), 0444);
  makeFolder("folder.dbf");
  mode_t umaskWas = umask(027);
  ReplaceFailure made = ReplaceWholeFile(path("new.dbf"), "x");
  umask(umaskWas);

  EXPECT_FALSE(made);
  EXPECT_FALSE(ReplaceWholeFile(path("group.dbf"), "x"));
  struct Case {
    const char* name;
    mode_t mode;
  };
  for (const Case& c : {Case{"new.dbf", 0640}, Case{"group.dbf", 0660}, Case{"ro.dbf", 0444}}) {
    struct stat st;
    ASSERT_EQ(stat(path(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.name;
  }
  EXPECT_EQ(describe(ReplaceWholeFile(path("ro.dbf"), "x")), "create 5");
  EXPECT_EQ(describe(ReplaceWholeFile(path("folder.dbf"), "x")), "create 5");
  EXPECT_EQ(describe(ReplaceWholeFile(path("no/such.dbf"), "x")), "create 3");
  EXPECT_EQ(describe(ReplaceWholeFile("", "x")), "create 3");
  EXPECT_EQ(contents("ro.dbf"), "kept");
  EXPECT_EQ(entryCount(), 4);
}

TEST_F(FileReplacerTest, ANewFileNeverReplacesOne) {
  makeFile("report.pdf", "first job");
  EXPECT_EQ(describe(WriteNewFile(path("report.pdf"), "second job")), "write 80");
  EXPECT_FALSE(WriteNewFile(path("report-2.pdf"), "second job"));
  EXPECT_EQ(contents("report.pdf"), "first job");
  EXPECT_EQ(contents("report-2.pdf"), "second job");
  EXPECT_EQ(entryCount(), 2);
}

TEST_F(FileReplacerTest, AnAbandonedReplacementChangesNothing) {
  makeFile("index.ntx", "old");
  {
    FileReplacer replacer(path("index.ntx"));
    ASSERT_TRUE(replacer.write("never committed"));
    EXPECT_EQ(entryCount(), 2);  // the hidden temporary file
  }
  EXPECT_EQ(contents("index.ntx"), "old");
  EXPECT_EQ(entryCount(), 1);
}

// The tests' fault seam reaches every step of a replacement, under the name
// of the file replaced: whichever fails, the old file stays and no temporary one.
TEST_F(FileReplacerTest, EveryFailedStepKeepsTheOldFile) {
  makeFile("table.dbf", "old");
  for (IoFault fault : {IoFault::FailedWrite, IoFault::ShortWrite, IoFault::FullDisk, IoFault::FailedSync,
                        IoFault::FailedRename}) {
    InjectIoFault(fault, "table.dbf");
    ReplaceFailure failure = ReplaceWholeFile(path("table.dbf"), std::string(5000, 'n'));
    ClearIoFaults();
    EXPECT_EQ("write " + std::to_string(winerr::kDiskFull), describe(failure)) << int(fault);
    EXPECT_EQ(ENOSPC, failure.errnoValue) << int(fault);
    EXPECT_EQ("old", contents("table.dbf")) << int(fault);
    EXPECT_EQ(1, entryCount()) << int(fault);
  }
}

// In a batch, a replacement takes its place at once and its syncs wait for
// the batch's commit: a sync that fails shows there, naming the file, while
// a file erased meanwhile needs none. A batch opened inside it joins it.
TEST_F(FileReplacerTest, ABatchSyncsOnItsCommit) {
  makeFile("table.dbf", "old");
  const std::string failAt = "write " + std::to_string(winerr::kDiskFull);
  std::string failed;
  {
    SyncBatch batch;
    InjectIoFault(IoFault::FailedSync, "table.dbf");
    EXPECT_FALSE(ReplaceWholeFile(path("table.dbf"), "new"));
    EXPECT_FALSE(WriteNewFile(path("gone.ntx"), "index"));
    EXPECT_EQ(contents("table.dbf"), "new");
    ASSERT_EQ(unlink(path("gone.ntx").c_str()), 0);
    {
      SyncBatch joined;
      EXPECT_FALSE(joined.commit());
    }
    EXPECT_EQ(describe(batch.commit(&failed)), failAt);
    EXPECT_EQ(failed, path("table.dbf"));
    EXPECT_FALSE(batch.commit());  // nothing left to sync
  }
  InjectIoFault(IoFault::FailedSync, "table.dbf");  // no batch: the replacement syncs, and fails, itself
  EXPECT_EQ(describe(ReplaceWholeFile(path("table.dbf"), "newer")), failAt);
  ClearIoFaults();
  EXPECT_EQ(contents("table.dbf"), "new");
  EXPECT_EQ(entryCount(), 1);
}

// The files and folders synced, in order.
class SyncLog : public DiskRecorder {
 public:
  SyncLog() { RecordDiskChanges(this); }
  ~SyncLog() override { RecordDiskChanges(nullptr); }
  void record(const DiskChange& change) override {
    if (change.kind == DiskChange::Kind::kSync || change.kind == DiskChange::Kind::kSyncFolder) {
      synced += std::string(change.path) + " ";
    }
  }
  std::string synced;
};

// Every sync of a batch waits for its outermost commit, however that comes:
// an inner batch syncs nothing; the outer one syncs each file, then the
// folder once, when committed or when it leaves its scope; a file erased
// before the commit needs no sync and fails nothing.
TEST_F(FileReplacerTest, ABatchLeavesEverySyncToItsOutermostCommit) {
  makeFile("a.dbf", "old");
  const std::string folder = std::filesystem::path(path("a.dbf")).parent_path().string();
  SyncLog log;
  {
    SyncBatch outer;
    EXPECT_FALSE(ReplaceWholeFile(path("a.dbf"), "new a"));
    {
      SyncBatch inner;
      EXPECT_FALSE(WriteNewFile(path("b.ntx"), "b"));
      EXPECT_FALSE(inner.commit());
    }
    EXPECT_EQ("", log.synced) << "before the outer batch's commit";
    EXPECT_FALSE(WriteNewFile(path("gone.ntx"), "erased before the commit"));
    ASSERT_EQ(0, unlink(path("gone.ntx").c_str()));
    EXPECT_FALSE(outer.commit());
    EXPECT_EQ(path("a.dbf") + " " + path("b.ntx") + " " + folder + " ", log.synced);
    log.synced.clear();
    EXPECT_FALSE(ReplaceWholeFile(path("a.dbf"), "newer a"));
  }
  EXPECT_EQ(path("a.dbf") + " " + folder + " ", log.synced) << "at the end of the batch's scope";
}

// A full disk reads as 112 whichever way the program replaces a file, and
// the old file stays whole.
TEST(FileReplacerFullDisk, OldFileIsKeptAndTheCodeIs112) {
  std::string big(rt::testing::kMoreThanTheDiskHolds, 'n');
  std::string result = rt::testing::OnFullDisk(
      [](const std::string& folder) {
        std::ofstream(folder + "/data.dbf") << "old contents";
        std::ofstream(folder + "/memo.txt") << "old memo";
      },
      [&](const std::string& folder) {
        std::string direct = describe(ReplaceWholeFile(folder + "/data.dbf", big));
        bool written = WriteFileAtomic(folder + "/MEMO.TXT", big);
        return direct + "; " + (written ? "written" : std::to_string(FError())) + "; " +
               rt::testing::FileText(folder + "/data.dbf") + "; " + rt::testing::FileText(folder + "/memo.txt") +
               "; " + rt::testing::EntriesBesideFiller(folder);
      });
  EXPECT_EQ(result, "write 112; 112; old contents; old memo; data.dbf memo.txt");
}

}  // namespace
}  // namespace rt::os
