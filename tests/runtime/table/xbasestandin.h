#pragma once
// A stand-in for another program working on the same table and index files,
// run in a forked child. It locks with plain fcntl (process-owned locks) and
// flock, and reads and writes the files as their layout says, without the engine. It
// speaks two lock layouts: other xBase programs', and the one copies of this
// program used before the file lock left the append byte.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rt::table::test {

struct LockLayout {
  const char* name;
  int64_t fileLockStart;         // the file lock covers 1,000,000,000 bytes from here
  bool appendWaitsWithoutLimit;  // else it gives the append byte 300 ms
  int64_t memoLock;              // the byte of the memo file locked to write a memo
  bool memoAtFileEnd;            // else at the next free block the header names
};
inline constexpr LockLayout kOtherProgram{"another xBase program", 1'000'000'001, true, 0, false};
inline constexpr LockLayout kOldCopy{"a copy with the old lock layout", 1'000'000'000, false, 1'000'000'000, true};

// What a child ended with: its exit code, or kHung when it had not ended
// within the tests' patience (it is killed then), or kKilled.
constexpr int kHung = -2, kKilled = -1;

// `body` run in a child process beside the test.
class Child {
 public:
  explicit Child(const std::function<int()>& body);
  // Waits, within the patience, for the child's end (killing it after).
  ~Child() { exitCode(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // What the child ended with; waits for it within the patience.
  int exitCode();

 private:
  pid_t pid_ = -1;
  int exitCode_ = kKilled;
};

// Runs `body` in a child process and waits, within the patience, for its end.
inline int ExitCodeOfChild(const std::function<int()>& body) { return Child(body).exitCode(); }

// A child that takes locks and holds them until this object goes.
class HeldInChild {
 public:
  // `take` runs in the child; whether it got its locks comes back through took().
  explicit HeldInChild(const std::function<bool()>& take);
  ~HeldInChild();
  HeldInChild(const HeldInChild&) = delete;
  HeldInChild& operator=(const HeldInChild&) = delete;
  // Whether the child got its locks; false too when it did not say within the patience.
  bool took() const { return took_; }

 private:
  pid_t pid_ = -1;
  int release_ = -1;  // closing it lets the child go
  bool took_ = false;
};

// Whether a description or process waits for a lock at `start` of the file
// with inode `inode` (/proc/locks lists each waiter after "->").
bool SomeoneWaitsForALockAt(ino_t inode, int64_t start);
// The inode of `file`, 0 when it cannot be looked at.
ino_t InodeOf(const std::string& file);

// The stand-in's operations, for a child's body. Each opens the files itself.
namespace standin {

// flock(kind | LOCK_NB) on the file at `path`, held while the process lives.
bool WholeFileLock(const std::string& path, int kind);
// The file lock of `layout` on the table at `dbf`, not waiting.
bool FileLock(const std::string& dbf, const LockLayout& layout);

// Record n's lock, as such programs take it (both layouts alike), not waiting.
bool RecordLock(const std::string& dbf, uint32_t n);

enum AppendResult { kAppended = 0, kRefused = 1, kFailed = 2 };
// Appends `record` (a whole record, flag byte first) as `layout` appends:
// the append byte (waiting as the layout waits), then the new record's lock,
// not waiting; refused when either is held.
AppendResult Append(const std::string& dbf, const LockLayout& layout, const std::string& record);

// Writes `text` as the memo of record n, as `layout` writes one: under the
// record's lock, the layout's memo lock taken (waiting) while the next free
// block is found, the memo written there (ended by 0x1A 0x1A, padded to whole
// blocks) and the header advanced; `slowness` is how long it takes between
// finding the block and advancing the header. Then the record's memo field at
// `fieldOffset` names the block. False on any failure.
bool WriteMemo(int dbf, int dbt, const LockLayout& layout, uint32_t n, int fieldOffset, const std::string& text,
               std::chrono::microseconds slowness);

// Index files, each change made under the index lock (write) as another
// runtime's own writes go: the file's bytes only, never the bytes 1008-1015
// this program keeps its generation in.
//
// A rebuild in place: `image` (a whole index file) written over the file
// from its start, its update counter set back to 1 and bytes 1008-1021
// zeroed, as another runtime's INDEX ON or REINDEX in a shared open leaves it.
bool RebuildIndexInPlace(const std::string& ntx, std::string image);
// The same rebuild as another runtime makes it: the file cut to nothing
// before the index lock is asked for, `cut` later.
bool RebuildIndexCuttingFirst(const std::string& ntx, std::string image, std::chrono::microseconds cut);
// `count` write-backs of the page at `offset` (1024 bytes), each moving the
// update counter on by one and leaving the rest of the header as it is.
bool WriteBackIndexPage(const std::string& ntx, uint32_t offset, const std::string& page, int count);
// `bytes` written over the file from its start, the file cut to them first,
// as `cat older > file` or an in-place copy does (no index lock: such a tool
// knows none).
bool WriteOver(const std::string& file, const std::string& bytes);

}  // namespace standin
}  // namespace rt::table::test
