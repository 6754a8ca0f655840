#pragma once
// Another writer at a text file's append byte (os::kTextAppendLock, taken by
// util::AppendToFile): an open of this process that lets it go when told, or
// another process that keeps it until the holder goes, as a stopped copy
// would; and the moment an append has come to that byte.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "runtime/os/file.h"
#include "runtime/os/files.h"
#include "tests/support/await.h"

namespace libtest {

class HeldAppendByte {
 public:
  HeldAppendByte(const std::filesystem::path& file, bool byAnotherProcess) {
    if (!byAnotherProcess) {
      open_ = rt::os::File::Open(file.string(), true);
      EXPECT_TRUE(open_.tryLock(rt::os::kTextAppendLock, 1, rt::os::LockKind::Write)) << file;
      return;
    }
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(release_), 0);
    child_ = ::fork();
    if (child_ == 0) {
      rt::os::File held = rt::os::File::Open(file.string(), true);
      const char taken = held.tryLock(rt::os::kTextAppendLock, 1, rt::os::LockKind::Write) ? 'y' : 'n';
      ::close(release_[1]);
      [[maybe_unused]] ssize_t told = ::write(ready[1], &taken, 1);
      char none;
      [[maybe_unused]] ssize_t ended = ::read(release_[0], &none, 1);  // until the test lets go
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char taken = 'n';
    EXPECT_EQ(::read(ready[0], &taken, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(taken, 'y') << file;
  }
  ~HeldAppendByte() { letGo(); }
  HeldAppendByte(const HeldAppendByte&) = delete;
  HeldAppendByte& operator=(const HeldAppendByte&) = delete;

  void letGo() {
    if (open_.valid()) open_.unlock(rt::os::kTextAppendLock, 1);
    if (child_ > 0) {
      ::close(release_[1]);
      ::waitpid(child_, nullptr, 0);
      child_ = 0;
    }
  }

 private:
  rt::os::File open_;
  pid_t child_ = 0;
  int release_[2] = {-1, -1};
};

// Whether an append running in another thread, which sets `done` as it
// returns, came to the append byte of `file` (it holds the file open) or
// returned, within the tests' patience.
inline bool AppendCameToTheByteOrReturned(const std::filesystem::path& file, const std::atomic<bool>& done) {
  return rt::testing::AwaitTrue([&] { return done || rt::os::FileIsOpen(file.string()); });
}

}  // namespace libtest
