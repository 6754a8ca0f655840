/*
 * Acts as a second program working on the same table, memo and index files, using plain system
 * calls for locks and writes. Locks taken with fcntl belong to a process and do not conflict
 * within it, so a test that wants a real conflict runs these functions in a forked process. One
 * class runs a body there and collects its exit code; the other takes a lock there and holds it
 * until destroyed. The writers read lengths, counts and counters from the files under lock, while
 * the passed layout decides where some locks lie and how appending waits.
 */
#include "xbasestandin.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/await.h"

namespace rt::table::test {
namespace {

// fcntl can lock bytes past the end of a file, so these offsets need not exist in it.
constexpr int64_t kLockBase = 1'000'000'000;  // record n locks kLockBase + n; appends lock kLockBase
constexpr int64_t kFileLockLength = 1'000'000'000;
constexpr int kBlockSize = 512;
constexpr int64_t kIndexLock = kLockBase;  // on the .ntx
constexpr size_t kIndexPage = 1024;

// Without `wait` a conflicting lock gives false at once; with it the call blocks, and starts again
// when a signal interrupts it.
bool PlainLock(int fd, int64_t start, int64_t length, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  for (;;) {
    if (fcntl(fd, wait ? F_SETLKW : F_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void PlainUnlock(int fd, int64_t start, int64_t length) { PlainLock(fd, start, length, F_UNLCK, false); }

// The append byte within 300 ms, as copies of this program took it.
bool AppendByteWithin300Ms(int fd) {
  // F_SETLKW has no time limit, so the limit is kept by repeating attempts that do not block.
  return rt::testing::AwaitTrue([&] { return PlainLock(fd, kLockBase, 1, F_WRLCK, false); },
                                std::chrono::milliseconds(300), std::chrono::milliseconds(1));
}

uint32_t U32At(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
// Lowest byte first: 258 becomes 2, 1, 0, 0.
void PutU32At(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace

Child::Child(const std::function<int()>& body) {
  pid_ = fork();
  // _exit skips the exit handlers and stdio buffers copied from the parent, which would otherwise
  // run or be flushed twice.
  if (pid_ == 0) _exit(body());
}

// Reaps the child once; clearing pid_ makes later calls return the stored code. A child that
// outlasts the wait is killed and then reaped, so it leaves no zombie.
int Child::exitCode() {
  if (pid_ <= 0) return exitCode_;
  int status = 0;
  const bool ended = rt::testing::AwaitTrue([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
  if (ended) {
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : kKilled;
  } else {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    exitCode_ = kHung;
  }
  pid_ = -1;
  return exitCode_;
}

// A waiter's line looks like "1: -> POSIX ADVISORY WRITE 1234 08:01:567 1000000000 1000000000",
// with the start offset right after the file. The colon put before the inode keeps 67 from
// matching 567.
bool SomeoneWaitsForALockAt(ino_t inode, int64_t start) {
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    const size_t waiter = line.find("->");
    if (waiter == std::string::npos) continue;
    std::istringstream fields(line.substr(waiter + 2));
    std::string kind, advisory, mode, pid, file;
    int64_t from = -1;
    fields >> kind >> advisory >> mode >> pid >> file >> from;
    if (file.ends_with(":" + std::to_string(inode)) && from == start) return true;
  }
  return false;
}

ino_t InodeOf(const std::string& file) {
  struct stat there {};
  return ::stat(file.c_str(), &there) == 0 ? there.st_ino : 0;
}

// `take` runs after the fork because fcntl locks are not inherited. The constructor returns once
// the child has answered or patience runs out; no answer counts as not taken.
HeldInChild::HeldInChild(const std::function<bool()>& take) {
  int said[2], release[2];
  if (pipe(said) != 0 || pipe(release) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(said[0]);
    // If the child kept this write end, its read below would not end when the parent closes its
    // own.
    close(release[1]);
    const char answer = take() ? '1' : '0';
    (void)!write(said[1], &answer, 1);
    char c;
    (void)!read(release[0], &c, 1);  // ends when the parent closes its end
    _exit(0);
  }
  close(said[1]);
  close(release[0]);
  release_ = release[1];
  pollfd p{said[0], POLLIN, 0};
  char answer = '0';
  if (poll(&p, 1, int(std::chrono::milliseconds(rt::testing::kPatience).count())) == 1) (void)!read(said[0], &answer, 1);
  close(said[0]);
  took_ = answer == '1';
}

HeldInChild::~HeldInChild() {
  // This must come before waitpid, since closing the pipe is what lets the child exit and drop its
  // locks.
  if (release_ >= 0) close(release_);
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

namespace standin {

bool WholeFileLock(const std::string& path, int kind) {
  int fd = open(path.c_str(), O_RDONLY);
  // The descriptor stays open because closing it would drop the lock. flock is content with a
  // read-only descriptor even for an exclusive lock, whereas F_WRLCK needs one open for writing.
  return fd >= 0 && flock(fd, kind | LOCK_NB) == 0;
}

bool FileLock(const std::string& dbf, const LockLayout& layout) {
  int fd = open(dbf.c_str(), O_RDWR);
  return fd >= 0 && PlainLock(fd, layout.fileLockStart, kFileLockLength, F_WRLCK, false);
}

bool RecordLock(const std::string& dbf, uint32_t n) {
  int fd = open(dbf.c_str(), O_RDWR);
  return fd >= 0 && PlainLock(fd, kLockBase + n, 1, F_WRLCK, false);
}

AppendResult Append(const std::string& dbf, const LockLayout& layout, const std::string& record) {
  int fd = open(dbf.c_str(), O_RDWR);
  if (fd < 0) return kFailed;
  struct Closer {
    int fd;
    // Closing also drops the fcntl locks this process holds on the file, which covers the early
    // returns below.
    ~Closer() { close(fd); }  // an appender may append many times
  } closer{fd};
  const bool appendByte =
      layout.appendWaitsWithoutLimit ? PlainLock(fd, kLockBase, 1, F_WRLCK, true) : AppendByteWithin300Ms(fd);
  if (!appendByte) return kRefused;
  unsigned char h[12];
  if (pread(fd, h, sizeof h, 0) != sizeof h) return kFailed;
  // The count is read under the append lock, so two appenders cannot pick the same record number.
  const uint32_t n = U32At(h + 4) + 1;
  const int headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;
  if (int(record.size()) != recordLength) return kFailed;
  if (!PlainLock(fd, kLockBase + n, 1, F_WRLCK, false)) {
    PlainUnlock(fd, kLockBase, 1);
    return kRefused;
  }
  const std::string bytes = record + '\x1A';
  unsigned char count[4];
  PutU32At(count, n);
  // Records count from 1: with a header of 98 and records of 20 bytes, record 3 starts at 98 + 2 *
  // 20 = 138.
  const off_t at = headerLength + off_t(n - 1) * recordLength;
  // The record goes in before the count, so a reader that trusts the count does not meet a record
  // still unwritten.
  const bool written = pwrite(fd, bytes.data(), bytes.size(), at) == ssize_t(bytes.size()) && pwrite(fd, count, 4, 4) == 4;
  PlainUnlock(fd, kLockBase, 1);
  PlainUnlock(fd, kLockBase + n, 1);
  return written ? kAppended : kFailed;
}

bool WriteMemo(int dbf, int dbt, const LockLayout& layout, uint32_t n, int fieldOffset, const std::string& text,
               std::chrono::microseconds slowness) {
  if (!PlainLock(dbf, kLockBase + n, 1, F_WRLCK, false)) return false;
  unsigned char h[12];
  if (pread(dbf, h, sizeof h, 0) != sizeof h) return false;
  const int headerLength = h[8] | h[9] << 8, recordLength = h[10] | h[11] << 8;

  if (!PlainLock(dbt, layout.memoLock, 1, F_WRLCK, true)) return false;
  unsigned char next[4];
  struct stat st {};
  if (pread(dbt, next, 4, 0) != 4 || fstat(dbt, &st) != 0) return false;
  // A partly filled last block counts as used: a file of 1100 bytes gives block 3.
  const uint32_t block = layout.memoAtFileEnd ? uint32_t((st.st_size + kBlockSize - 1) / kBlockSize) : U32At(next);
  // Sleeping between choosing the block and writing it, with the memo lock held, gives others time
  // to collide.
  std::this_thread::sleep_for(slowness);
  std::string memo = text + "\x1A\x1A";
  // Pads to whole blocks: 600 characters and the two end marks make 602 bytes, padded to 1024, so
  // the next free block moves on by two.
  memo.resize((memo.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  PutU32At(next, block + uint32_t(memo.size() / kBlockSize));
  const bool memoWritten = pwrite(dbt, memo.data(), memo.size(), off_t(block) * kBlockSize) == ssize_t(memo.size()) &&
                           pwrite(dbt, next, 4, 0) == 4;
  PlainUnlock(dbt, layout.memoLock, 1);

  std::string field = std::to_string(block);
  // The block number is right-aligned in ten characters, which is enough for the largest uint32_t.
  field.insert(0, 10 - field.size(), ' ');
  const off_t at = headerLength + off_t(n - 1) * recordLength + fieldOffset;
  const bool fieldWritten = pwrite(dbf, field.data(), field.size(), at) == ssize_t(field.size());
  PlainUnlock(dbf, kLockBase + n, 1);
  return memoWritten && fieldWritten;
}

bool RebuildIndexInPlace(const std::string& ntx, std::string image) {
  if (image.size() < kIndexPage) return false;
  image[2] = 1;  // the update counter, little-endian
  image[3] = 0;
  std::fill(image.begin() + 1008, image.begin() + 1022, '\0');
  const int fd = open(ntx.c_str(), O_RDWR);
  if (fd < 0 || !PlainLock(fd, kIndexLock, 1, F_WRLCK, true)) return false;
  // Cutting after the write removes the tail of a longer old index without the file ever being
  // empty.
  const bool written = pwrite(fd, image.data(), image.size(), 0) == ssize_t(image.size()) &&
                       ftruncate(fd, off_t(image.size())) == 0;
  close(fd);  // lets go of the lock
  return written;
}

bool RebuildIndexCuttingFirst(const std::string& ntx, std::string image, std::chrono::microseconds cut) {
  // The cut happens before the lock is taken, so others can find the file empty for the length of
  // `cut`.
  if (truncate(ntx.c_str(), 0) != 0) return false;
  std::this_thread::sleep_for(cut);
  return RebuildIndexInPlace(ntx, std::move(image));
}

// Locks and unlocks once per round, letting others in between. The counter follows the page, so it
// survives even when the page is written at offset 0; after 65535 it wraps to 0.
bool WriteBackIndexPage(const std::string& ntx, uint32_t offset, const std::string& page, int count) {
  const int fd = open(ntx.c_str(), O_RDWR);
  if (fd < 0 || page.size() != kIndexPage) return false;
  for (int i = 0; i < count; ++i) {
    if (!PlainLock(fd, kIndexLock, 1, F_WRLCK, true)) return false;
    unsigned char counter[2];
    if (pread(fd, counter, 2, 2) != 2) return false;
    const int next = (counter[0] | counter[1] << 8) + 1;
    counter[0] = static_cast<unsigned char>(next);
    counter[1] = static_cast<unsigned char>(next >> 8);
    if (pwrite(fd, page.data(), kIndexPage, offset) != ssize_t(kIndexPage) || pwrite(fd, counter, 2, 2) != 2) return false;
    PlainUnlock(fd, kIndexLock, 1);
  }
  close(fd);
  return true;
}

// Takes no lock, and fails if the file does not exist.
bool WriteOver(const std::string& file, const std::string& bytes) {
  const int fd = open(file.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  close(fd);
  return written;
}

}  // namespace standin
}  // namespace rt::table::test
