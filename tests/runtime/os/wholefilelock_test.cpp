/*
 * Checks when opening a file takes a flock on the whole of it. KindOfFileSystem sorts file system
 * types into network, FUSE and local; on a local one TryWholeFileLock takes a shared or exclusive
 * flock, on the others it reports success without one. SimulateFileSystemType pretends a type, and
 * optionally a flock error, so the tests need no such mounts. A second open of the same file then
 * probes which locks are really held.
 */
#include "runtime/os/wholefilelock.h"

#include <sys/file.h>

#include <cerrno>

#include <string>

#include "tempfolder.h"

namespace rt::os {
namespace {

class WholeFileLockTest : public rt::testing::TempFolder {
 protected:
  // The simulated type outlives a test body, so it is cleared here or the next test would still
  // see it.
  void TearDown() override {
    SimulateFileSystemType(std::nullopt);
    TempFolder::TearDown();
  }
  File open(const std::string& name) {
    makeFile(name, "x");
    File f = File::Open(path(name), true);
    EXPECT_TRUE(f.valid());
    return f;
  }
  // Whether a plain flock of `kind` on a fresh open of `name` is refused.
  bool refused(const std::string& name, int kind) {
    // A flock belongs to one open of a file, so this new open competes with the others even within
    // one process. LOCK_NB returns at once instead of waiting. A lock granted here must end with
    // the probe, or later checks would run into it.
    File probe = File::Open(path(name), false);
    return ::flock(probe.descriptor(), kind | LOCK_NB) != 0;
  }
};

TEST(FileSystemKind, NetworkAndFuseFileSystemsAreToldFromLocalOnes) {
  const struct {
    // Types such as 0xFF534D42 exceed the largest signed 32-bit number; 64 bits keep them
    // positive.
    int64_t type;
    const char* name;
    FileSystemKind kind;
  } cases[] = {
      {0x6969, "nfs", FileSystemKind::Network},
      {0x517B, "smb", FileSystemKind::Network},
      {0xFF534D42, "cifs", FileSystemKind::Network},
      {0xFE534D42, "smb2", FileSystemKind::Network},
      {0x65735546, "fuse", FileSystemKind::Fuse},
      {0xEF53, "ext4", FileSystemKind::Local},
      {0x58465342, "xfs", FileSystemKind::Local},
      {0x9123683E, "btrfs", FileSystemKind::Local},
      {0x01021994, "tmpfs", FileSystemKind::Local},
      {0x794C7630, "overlayfs", FileSystemKind::Local},
  };
  for (const auto& c : cases) EXPECT_EQ(c.kind, KindOfFileSystem(c.type)) << c.name;
}

TEST_F(WholeFileLockTest, ALocalFileTakesTheLockOfItsKind) {
  File shared = open("t.dbf");
  ASSERT_TRUE(TryWholeFileLock(shared, LockKind::Read));
  EXPECT_FALSE(refused("t.dbf", LOCK_SH)) << "shared beside shared";
  EXPECT_TRUE(refused("t.dbf", LOCK_EX));
  File second = File::Open(path("t.dbf"), true);
  EXPECT_FALSE(TryWholeFileLock(second, LockKind::Write)) << "another open of this process is refused too";
  shared.close();
  EXPECT_TRUE(TryWholeFileLock(second, LockKind::Write)) << "closing let go";
  EXPECT_TRUE(refused("t.dbf", LOCK_SH));
}

TEST_F(WholeFileLockTest, NetworkAndFuseFileSystemsTakeNone) {
  for (int64_t type : {int64_t{0x6969}, int64_t{0xFF534D42}, int64_t{0x65735546}}) {
    // The type must be set before the lock is tried, as the real temporary folder may well be
    // local.
    SimulateFileSystemType(type);
    File exclusive = open("t.dbf");
    EXPECT_TRUE(TryWholeFileLock(exclusive, LockKind::Write)) << std::hex << type;
    // An exclusive probe conflicts with shared and exclusive locks alike, so its success shows
    // that neither is held.
    EXPECT_FALSE(refused("t.dbf", LOCK_EX)) << std::hex << type << ": no flock taken";
  }
}

// A file system whose flock the system refuses for another reason than a
// conflicting lock does not keep it: it is taken as a network one is, the
// open going on without it.
TEST_F(WholeFileLockTest, AFlockTheSystemRefusesTakesNoneAndRefusesNothing) {
  const struct {
    int64_t type;
    const char* name;
    int error;
  } cases[] = {
      {0x01021997, "9p", ENOLCK},
      {0x00C36400, "ceph", EOPNOTSUPP},
      {0x0BD00BD0, "lustre", EINVAL},
      {0x786F4256, "vboxsf", ENOLCK},
  };
  for (const auto& c : cases) {
    // With an error given, the flock fails with that code. None of the codes here means a
    // conflicting lock, so the call must still report success.
    SimulateFileSystemType(c.type, c.error);
    File exclusive = open("t.dbf");
    EXPECT_TRUE(TryWholeFileLock(exclusive, LockKind::Write)) << c.name;
    EXPECT_TRUE(TryWholeFileLock(exclusive, LockKind::Read)) << c.name;
    EXPECT_FALSE(refused("t.dbf", LOCK_EX)) << c.name << ": no flock taken";
  }
}

}  // namespace
}  // namespace rt::os
