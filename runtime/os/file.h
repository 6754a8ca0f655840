#pragma once
// One open file as the storage layers see it: whole reads and writes at an
// offset, sync, size, and byte-range locks on the open file description
// (F_OFD_SETLK: two descriptions in one process exclude each other as two
// processes do, and closing one drops only its own locks). Every read, write,
// sync and lock of the table engine goes through here, so tests can make a
// write, a sync or a waiting lock fail (InjectIoFault).
//
// Lock offsets of the whole program, far past any data (ranges may lie
// beyond the end of file), but for byte 0 of a memo file, which other xBase
// programs lock to write a memo:
//   kLockBase .. 2^31 + 1e9          table engine: record, file, append, memo,
//                                    index and share locks and record guards
//                                    (runtime/table/lockrange.h)
//   kTextAppendLock                  write, while a text file's end is found
//                                    and a line written there (or taken back)
//                                    (library/util/textfiles.h)
//   kShareLockBase .. + 3            handle sharing bytes (sharelock.cpp)

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace rt::os {

constexpr int64_t kLockBase = 1'000'000'000;
constexpr int64_t kShareLockBase = std::numeric_limits<int64_t>::max() - 8;
constexpr int64_t kTextAppendLock = kShareLockBase - 8;  // clear of the share bytes, past any text

enum class LockKind { Read, Write };

// What the file system says of a file's contents: its modification and change
// times to the nanosecond and its length. A write gives the file another
// stamp unless it falls within the step its times move by: before Linux 6.13
// the system stamps files once a clock tick, so two writes within one tick
// can leave one stamp, and some file systems keep coarser times still. A
// program can set the modification time back, but not the change time, which
// the system sets itself.
struct FileStamp {
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  int64_t size = 0;
  // Taken at least a time step (StampStepNs) after the file's last change: a
  // later write gives the file another stamp. A stamp taken sooner ("racily
  // clean", as version-control tools call such a file) proves nothing about a
  // write that comes after it within that step.
  bool settled = false;
  // The same times and length; whether either was settled does not count.
  bool operator==(const FileStamp& other) const {
    return modifiedNs == other.modifiedNs && changedNs == other.changedNs && size == other.size;
  }
};

// The step within which two writes may give a file one time, as learned from
// the machine and the times the file shows: the tick of the clock the system
// stamps files by (CLOCK_REALTIME_COARSE's resolution), plus the step of the
// file system's own times, which the times tell by their fractions of a
// second: 2 s when they have none (whole seconds, and FAT keeps even ones),
// else the largest power of ten that divides both. A fraction that happens
// to end in zeros only makes the step longer than it is, never shorter. A
// stamp is settled once that clock has gone a step past its change time.
// On a network folder the server stamps the file by its own clock, which this
// cannot learn: a server clock running behind this machine's shortens the step.
int64_t StampStepNs(int64_t modifiedNs, int64_t changedNs);

class File {
 public:
  File() = default;
  // error() of an open that found something other than a regular file or a folder.
  static constexpr int kNotRegular = -1;

  // Opens an existing regular file read-write, or read-only when `writable`
  // is false, without waiting (a pipe is refused at once with kNotRegular, a
  // folder with EISDIR). Check valid(); error() holds the errno of a failed open.
  // `followLink` false: a symbolic link at `nativePath` is refused with ELOOP.
  static File Open(const std::string& nativePath, bool writable, bool followLink = true);
  // Makes a new empty file at `nativePath` and opens it read-write; EEXIST
  // in error() when a file of that name is there.
  static File Create(const std::string& nativePath);

  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Whether the file was opened for writing (a write lock needs that).
  bool writable() const { return writable_; }
  int error() const { return error_; }
  const std::string& path() const { return path_; }
  int descriptor() const { return fd_; }
  void close();

  // True while `nativePath` names this very file (it was not renamed over or removed).
  bool isAt(const std::string& nativePath) const;

  // Reads exactly `size` bytes at `offset`; false when fewer are there or the read fails.
  bool readAt(void* out, size_t size, int64_t offset) const;
  // Reads up to `size` bytes; the number read, -1 on failure.
  int64_t readSomeAt(void* out, size_t size, int64_t offset) const;
  // Writes all `size` bytes at `offset`; false (error() set) when any failed.
  bool writeAt(const void* bytes, size_t size, int64_t offset);
  // Like writeAt; a failure puts back the bytes and the length the file had.
  bool writeAtOrRestore(const void* bytes, size_t size, int64_t offset);
  // Flushes the data to the disk.
  bool sync();
  // The length in bytes, -1 when it cannot be read.
  int64_t size() const;
  // The file's stamp now, settled or not; none when the system cannot tell.
  std::optional<FileStamp> stamp() const;
  bool truncate(int64_t length);
  // Gives the file the permission bits `mode` (chmod), or the group `group`
  // (chown); false (error() set) when the system refuses it, as it does a
  // user who does not own the file or is no member of the group, and a file
  // system that keeps no owners.
  bool setMode(unsigned mode);
  bool setGroup(unsigned group);

  // Tries once to lock [start, start + length); false when another description holds a conflicting lock.
  bool tryLock(int64_t start, int64_t length, LockKind kind);
  // Whether another description holds any lock in [start, start + length).
  bool lockedElsewhere(int64_t start, int64_t length) const;
  // Tries until it succeeds or `waitMs` milliseconds passed; false, error()
  // EAGAIN, when another description held a conflicting lock all that time,
  // and at once, error() its errno, when the system refuses the lock for
  // another reason (ENOLCK, as a network folder's lock service gives).
  bool lockWithin(int64_t start, int64_t length, LockKind kind, int waitMs);
  // Blocks until the lock is granted; false (error() set) when the system
  // refuses it (ENOLCK, as a network folder's lock service gives when it is down).
  [[nodiscard]] bool lockWait(int64_t start, int64_t length, LockKind kind);
  void unlock(int64_t start, int64_t length);

 private:
  File(int fd, std::string path, bool writable) : fd_(fd), writable_(writable), path_(std::move(path)) {}
  // setMode and setGroup: `change` is the system call (0 on success), run
  // unless the tests' seam refuses it.
  bool changeOwnership(int (*change)(int fd, unsigned value), unsigned value);

  int fd_ = -1;
  bool writable_ = false;
  int error_ = 0;
  std::string path_;
};

// Flushes the names in `nativeFolder` to the disk: a file made or removed
// there lasts a power loss once this returned true.
bool SyncFolder(const std::string& nativeFolder);

// Tests only: the next `count` writes, syncs or renames of files whose path
// ends in `pathSuffix`, after `skip` such operations succeeded, fail as a full
// disk would (ENOSPC; a short write writes half its bytes first; FullDisk
// fails only the writes that would make a file longer, as a full file system
// does), or end the process at once with kCrashExit before the write, as a
// kill would. FailedLock: the next waiting locks (lockWait) are refused with
// ENOLCK, as by a lock service that is down; FailedBoundedLock the same for
// the next bounded waits (lockWithin). RefusedOwnership: the next
// setMode and setGroup calls are refused with EPERM, as on a share whose files
// show a fixed owner. FailedRead: the next reads fail with EIO, as on a
// share that reconnects. Whole-file replacements (filereplacer.h) meet them too,
// under the name of the file they replace.
enum class IoFault { FailedWrite, ShortWrite, FullDisk, FailedSync, FailedRename, Crash, FailedLock, FailedBoundedLock, RefusedOwnership, FailedRead };
constexpr int kCrashExit = 86;
void InjectIoFault(IoFault fault, const std::string& pathSuffix, int skip = 0, int count = 1);
void ClearIoFaults();

// For writers of runtime/os that do not go through File: the fault this
// operation on `path` is to meet, if any (counted as File counts its own).
enum class IoStep { Write, GrowingWrite, Sync, Rename, Lock, BoundedLock, Ownership, Read };
std::optional<IoFault> TakeInjectedFault(const std::string& path, IoStep step);

// Tests only: every stamp's times are cut down to whole multiples of
// `stepNs`, as on a file system whose times move once a step; 0 takes the
// times as the system gives them.
void CoarsenFileTimesForTests(int64_t stepNs);

// Tests only: the clock File::stamp reads (CLOCK_REALTIME_COARSE, in
// nanoseconds) comes from `clock` instead; an empty one gives the system's back.
void SetStampClockForTests(std::function<int64_t()> clock);

}  // namespace rt::os
