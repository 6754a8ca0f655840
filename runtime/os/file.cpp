/*
 * Wraps a file descriptor with positioned reads and writes, syncs, change stamps and byte-range
 * locks. Reads and writes loop until the whole range is done, the file ends or the system reports
 * an error. Many operations first ask a process-wide fault slot whether a test wants them to fail,
 * and changes are described to the disk recorder before they are made, except a creation. Failed
 * changes and waiting locks leave their errno in error(), while reads and tryLock leave it in
 * errno itself. Locks belong to the open description, so closing the file gives them up.
 */
#include "runtime/os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

#include "runtime/os/diskrecorder.h"

namespace rt::os {
namespace {

// One planned failure: `skip` matching operations pass first, then `count` of them fail.
struct InjectedFault {
  IoFault fault;
  std::string suffix;
  int skip;
  int count;
};

// Guards gFault. There is one slot, so a new fault replaces the one before.
std::mutex gFaultMutex;
InjectedFault gFault{IoFault::FailedWrite, {}, 0, 0};
std::atomic<bool> gFaultArmed{false};  // keeps the mutex off the path of real work

// The default covers FailedWrite, ShortWrite and Crash, which meet a write whether or not it grows
// the file. FullDisk meets growing writes alone.
bool Matches(IoFault fault, IoStep step) {
  switch (fault) {
    case IoFault::FailedSync: return step == IoStep::Sync;
    case IoFault::FailedRename: return step == IoStep::Rename;
    case IoFault::FullDisk: return step == IoStep::GrowingWrite;
    case IoFault::FailedLock: return step == IoStep::Lock;
    case IoFault::FailedBoundedLock: return step == IoStep::BoundedLock;
    case IoFault::RefusedOwnership: return step == IoStep::Ownership;
    case IoFault::FailedRead: return step == IoStep::Read;
    default: return step == IoStep::Write || step == IoStep::GrowingWrite;
  }
}

// Whether this operation on `path` is to fail; counts it when it matches.
// `grows` tells, only when a fault is armed, whether a write makes the file longer.
template <class Grows>
std::optional<IoFault> Injected(const std::string& path, IoStep step, Grows&& grows) {
  if (!gFaultArmed.load(std::memory_order_relaxed)) return std::nullopt;
  std::lock_guard lock(gFaultMutex);
  if (gFault.count <= 0) return std::nullopt;
  // `grows` runs with the mutex held, so it must not lead back into this function; File::size is a
  // bare fstat and does not.
  if (step == IoStep::Write && grows()) step = IoStep::GrowingWrite;
  if (!Matches(gFault.fault, step)) return std::nullopt;
  // An empty suffix matches every path.
  if (path.size() < gFault.suffix.size() || path.compare(path.size() - gFault.suffix.size(), gFault.suffix.size(), gFault.suffix) != 0) {
    return std::nullopt;
  }
  // With skip 2 and count 1, two matching operations pass, the third fails and the slot is
  // disarmed.
  if (gFault.skip > 0) {
    --gFault.skip;
    return std::nullopt;
  }
  if (--gFault.count == 0) gFaultArmed = false;
  return gFault.fault;
}

// A signal that interrupts the call only makes it start again. Other failures leave fcntl's errno
// in place, which lockWithin and lockWait read afterwards.
bool SetLock(int fd, int64_t start, int64_t length, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;  // required by OFD locks
  for (;;) {
    if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

short LockType(LockKind kind) { return kind == LockKind::Write ? F_WRLCK : F_RDLCK; }

constexpr int64_t kNsPerSecond = 1'000'000'000;

std::atomic<int64_t> gCoarseTimesNs{0};
std::mutex gStampClockMutex;
std::function<int64_t()> gStampClock;  // tests only
std::atomic<bool> gStampClockSet{false};

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * kNsPerSecond + t.tv_nsec; }

// The tick the system stamps files by; 10 ms (a 100 Hz tick, the coarsest
// Linux has) should the system not say.
int64_t ClockTickNs() {
  static const int64_t tick = [] {
    timespec resolution {};
    return ::clock_getres(CLOCK_REALTIME_COARSE, &resolution) == 0 ? Nanoseconds(resolution) : kNsPerSecond / 100;
  }();
  return tick;
}

// The clock the system stamps files by. Not the machine's fine clock: a
// tickless system lets the coarse one fall behind it by more than a tick.
int64_t StampClockNow() {
  if (gStampClockSet.load(std::memory_order_relaxed)) {
    std::lock_guard lock(gStampClockMutex);
    // Checked again under the mutex, because the clock may have been taken away since the flag was
    // read.
    if (gStampClock) return gStampClock();
  }
  timespec now {};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return Nanoseconds(now);
}

// Rounds down for times before 1970 too: with step 100, -30 becomes -100, where a plain remainder
// would give 0.
int64_t Coarsened(int64_t ns) {
  const int64_t step = gCoarseTimesNs.load(std::memory_order_relaxed);
  return step > 0 ? ns - ((ns % step) + step) % step : ns;
}

}  // namespace

int64_t StampStepNs(int64_t modifiedNs, int64_t changedNs) {
  const int64_t fractions[] = {modifiedNs % kNsPerSecond, changedNs % kNsPerSecond};
  // Fractions of 120 ms and 500 ms both divide by 10 ms but not by 100 ms, so the step is 10 ms;
  // with a 4 ms tick the result is 14 ms. A single zero fraction divides by everything and leaves
  // the choice to the other one.
  int64_t step = 1;
  if (fractions[0] == 0 && fractions[1] == 0) {
    step = 2 * kNsPerSecond;
  } else {
    while (step < kNsPerSecond / 10 && fractions[0] % (step * 10) == 0 && fractions[1] % (step * 10) == 0) step *= 10;
  }
  return ClockTickNs() + step;
}

File File::Open(const std::string& nativePath, bool writable, bool followLink) {
  // Not blocking: opening a pipe for reading would wait for a writer.
  int fd = ::open(nativePath.c_str(),
                  (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    File failed;
    failed.error_ = errno;
    return failed;
  }
  struct stat st {};
  // The check is made on the open descriptor, so it concerns the very file that was opened, even
  // if the name changes meanwhile. `st` starts zeroed, so a failed fstat reads as kNotRegular.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    File failed;
    failed.error_ = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
    return failed;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return File(fd, nativePath, writable);
}

File File::Create(const std::string& nativePath) {
  // O_EXCL makes the test for an existing name and the creation one step, so of two programs
  // creating the same name only one succeeds.
  int fd = ::open(nativePath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    File failed;
    failed.error_ = errno;
    return failed;
  }
  // Noted after the open, since the inode number is not known before it.
  if (RecordingDiskChanges()) NoteDiskChange({DiskChange::Kind::kCreate, FileId(fd), nativePath});
  return File(fd, nativePath, true);
}

File::~File() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), writable_(other.writable_), error_(other.error_), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  // Without this test, assigning a file to itself would close its descriptor.
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    writable_ = other.writable_;
    error_ = other.error_;
    path_ = std::move(other.path_);
  }
  return *this;
}

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Inode numbers are unique only within one file system, so the device must match as well. A name
// that cannot be looked up counts as another file.
bool File::isAt(const std::string& nativePath) const {
  struct stat mine {}, named {};
  return ::fstat(fd_, &mine) == 0 && ::stat(nativePath.c_str(), &named) == 0 && mine.st_dev == named.st_dev &&
         mine.st_ino == named.st_ino;
}

bool File::readAt(void* out, size_t size, int64_t offset) const {
  return readSomeAt(out, size, offset) == int64_t(size);
}

// A count below `size` means the end of the file was met. An error partway gives -1 and drops the
// count, though `out` may already hold some bytes.
int64_t File::readSomeAt(void* out, size_t size, int64_t offset) const {
  if (Injected(path_, IoStep::Read, [] { return false; })) {
    errno = EIO;
    return -1;
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd_, static_cast<char*>(out) + done, size - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

// A failure may leave the first part of the bytes in the file; writeAtOrRestore is for callers
// that cannot accept that. An injected failure returns before the recorder hears of the write.
bool File::writeAt(const void* bytes, size_t size, int64_t offset) {
  if (auto fault = Injected(path_, IoStep::Write, [&] { return offset + int64_t(size) > this->size(); })) {
    if (fault == IoFault::Crash) std::_Exit(kCrashExit);
    if (fault == IoFault::ShortWrite) (void)::pwrite(fd_, bytes, size / 2, offset);
    error_ = ENOSPC;
    return false;
  }
  if (RecordingDiskChanges()) {
    NoteDiskChange({DiskChange::Kind::kWrite, FileId(fd_), path_, {}, offset,
                    std::string_view(static_cast<const char*>(bytes), size)});
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, static_cast<const char*>(bytes) + done, size - done, offset + int64_t(done));
    if (n < 0 && errno == EINTR) continue;
    // A write that takes no bytes without an error is treated as a full disk; otherwise the loop
    // could go on forever.
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// Example: writing 20 bytes at 90 into a file of 100 reads back 10 old bytes, so the old length is
// 90 + 10 = 100. If the write fails, those 10 bytes are written again and the file is cut to 100.
bool File::writeAtOrRestore(const void* bytes, size_t size, int64_t offset) {
  std::string old(size, '\0');
  const int64_t kept = readSomeAt(old.data(), size, offset);
  // A read cut short met the end of the file, so the old length is known
  // without asking; -1: the bytes lay within the file, whose length stays.
  const int64_t length = kept == int64_t(size) ? -1 : kept > 0 ? offset + kept : this->size();
  if (writeAt(bytes, size, offset)) return true;
  // Putting the old bytes back can set error_ itself; the caller should see why the first write
  // failed.
  int error = error_;
  if (kept > 0) writeAt(old.data(), size_t(kept), offset);
  if (length >= 0 && this->size() > length) truncate(length);
  error_ = error;
  return false;
}

bool File::sync() {
  if (Injected(path_, IoStep::Sync, [] { return false; })) {
    error_ = ENOSPC;
    return false;
  }
  if (RecordingDiskChanges()) NoteDiskChange({DiskChange::Kind::kSync, FileId(fd_), path_});
  // fdatasync flushes the data and the length needed to read it, but may leave the file's times
  // behind. The name of a new file needs SyncFolder.
  if (::fdatasync(fd_) == 0) return true;
  error_ = errno;
  return false;
}

int64_t File::size() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? int64_t(st.st_size) : -1;
}

std::optional<FileStamp> File::stamp() const {
  // The clock read first: a write after the look below is stamped no earlier.
  const int64_t now = StampClockNow();
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::nullopt;
  // The cut times also feed the settled test: with a change time of 1000 ms and a step of 14 ms, a
  // clock at 1010 ms leaves the stamp unsettled and one at 1014 ms settles it.
  FileStamp stamp{Coarsened(Nanoseconds(st.st_mtim)), Coarsened(Nanoseconds(st.st_ctim)), int64_t(st.st_size)};
  // A later write gives the file a change time no earlier than `now`, cut to
  // the file system's step; the stamp tells it when that lies past the one it holds.
  stamp.settled = now - stamp.changedNs >= StampStepNs(stamp.modifiedNs, stamp.changedNs);
  return stamp;
}

bool File::truncate(int64_t length) {
  if (RecordingDiskChanges()) NoteDiskChange({DiskChange::Kind::kTruncate, FileId(fd_), path_, {}, length});
  if (::ftruncate(fd_, off_t(length)) == 0) return true;
  error_ = errno;
  return false;
}

// `change` is a plain function pointer, so the lambdas passed in cannot capture; the value travels
// as an argument instead.
bool File::changeOwnership(int (*change)(int fd, unsigned value), unsigned value) {
  if (Injected(path_, IoStep::Ownership, [] { return false; })) {
    error_ = EPERM;
    return false;
  }
  if (change(fd_, value) == 0) return true;
  error_ = errno;
  return false;
}

bool File::setMode(unsigned mode) {
  return changeOwnership([](int fd, unsigned bits) { return ::fchmod(fd, mode_t(bits)); }, mode);
}

bool File::setGroup(unsigned group) {
  // An owner of -1 tells fchown to leave the owner as it is.
  return changeOwnership([](int fd, unsigned gid) { return ::fchown(fd, uid_t(-1), gid_t(gid)); }, group);
}

bool File::tryLock(int64_t start, int64_t length, LockKind kind) {
  return SetLock(fd_, start, length, LockType(kind), false);
}

// Asks about a write lock because that conflicts with read and write locks alike. The system sets
// l_type to F_UNLCK when nothing is in the way; this description's own locks do not count.
bool File::lockedElsewhere(int64_t start, int64_t length) const {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  return ::fcntl(fd_, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Polls, since fcntl has no wait with a time limit. The first try comes before the deadline is
// looked at, so a waitMs of 0 still tries once.
bool File::lockWithin(int64_t start, int64_t length, LockKind kind, int waitMs) {
  if (Injected(path_, IoStep::BoundedLock, [] { return false; })) {
    error_ = ENOLCK;
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  for (;;) {
    if (tryLock(start, length, kind)) return true;
    // tryLock leaves fcntl's errno: a refusal for another reason than
    // another description's lock is not waited out.
    if (errno != EAGAIN && errno != EACCES) {
      error_ = errno;
      return false;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      error_ = EAGAIN;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

bool File::lockWait(int64_t start, int64_t length, LockKind kind) {
  if (Injected(path_, IoStep::Lock, [] { return false; })) {
    error_ = ENOLCK;
    return false;
  }
  if (SetLock(fd_, start, length, LockType(kind), true)) return true;
  error_ = errno;
  return false;
}

// A range that is not locked may be unlocked too, and unlocking the middle of a lock keeps both
// ends.
void File::unlock(int64_t start, int64_t length) { SetLock(fd_, start, length, F_UNLCK, false); }

bool SyncFolder(const std::string& nativeFolder) {
  NoteDiskChange({DiskChange::Kind::kSyncFolder, 0, nativeFolder});
  // The names live in the folder itself, so the folder is opened and synced like a file.
  int fd = ::open(nativeFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

void InjectIoFault(IoFault fault, const std::string& pathSuffix, int skip, int count) {
  std::lock_guard lock(gFaultMutex);
  gFault = {fault, pathSuffix, skip, count};
  gFaultArmed = count > 0;
}

void ClearIoFaults() { InjectIoFault(IoFault::FailedWrite, {}, 0, 0); }

// Growth cannot be seen from here: a caller must pass GrowingWrite itself for FullDisk to match.
std::optional<IoFault> TakeInjectedFault(const std::string& path, IoStep step) {
  return Injected(path, step, [] { return false; });
}

void CoarsenFileTimesForTests(int64_t stepNs) { gCoarseTimesNs = stepNs; }

void SetStampClockForTests(std::function<int64_t()> clock) {
  std::lock_guard lock(gStampClockMutex);
  // The flag lets StampClockNow skip the mutex while no test clock is set; the function object
  // itself changes only under the mutex.
  gStampClockSet = bool(clock);
  gStampClock = std::move(clock);
}

}  // namespace rt::os
