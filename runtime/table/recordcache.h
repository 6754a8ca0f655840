#pragma once
// What a table file's reader keeps of what it read: a block of records read
// at once (reading on or back), the aligned spans around records read out of
// order, and the record count, each with the moment it was read.
//
// Alone on a file (an exclusive open) nothing it read can change but by its
// own writes, which drop what they touch. Shared, it reuses what it read only
// until something can have changed it:
// - a write through any description of the file in this process (the
//   process's write counter of the file moved, so work areas of one program
//   see each other's changes at once);
// - a lock this description takes or releases, or a refresh (DbSkip(0)): the
//   owner drops the cache, so a record read after its lock is read from the file;
// - the header's count or the file's size moved when they were read again;
// - kSharedReuse passed, for other processes' changes made without a lock.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace rt::table {

// Counts this process's writes to one file; every open of the file in the
// process shares it. Keyed by device and inode, so two names of one file share it too.
using WriteCounter = std::shared_ptr<std::atomic<uint64_t>>;
WriteCounter WriteCounterOf(int descriptor);

class RecordCache {
 public:
  // How long a shared reader trusts what it read without a lock.
  static constexpr std::chrono::milliseconds kSharedReuse{100};

  // `writes`: the process's write counter of the file; null for an exclusive
  // open, whose cache stays fresh until dropped.
  explicit RecordCache(WriteCounter writes = nullptr) : writes_(std::move(writes)) {}

  // When a read began: taken before the read, so that a write in between makes what it read stale.
  struct Stamp {
    int64_t atNs = 0;  // by the coarse monotonic clock
    uint64_t writes = 0;
    bool valid = false;
    bool fresh(const RecordCache& cache) const;
  };
  Stamp now() const;

  // The size of every read: the block read on or back, and the aligned span
  // around a record read out of order (with the rest of the record that
  // crosses its end). A shared reader reads again what it uses once
  // kSharedReuse passed, and the lock calls and the system call of a read
  // cost more than its bytes up to this size: reads of 4 KB spent twice the
  // time of 64 KB ones re-reading a table of short records in random order.
  static constexpr off_t kSpanSize = 64 * 1024;
  // Bytes of spans read out of order kept at most (as much as a table of a
  // million short records holds); any span goes first when a new one needs room.
  static constexpr size_t kSpanBytesLimit = size_t(32) << 20;

  // The `length` bytes at `at` when the block or a span holds them
  // and is still fresh; null otherwise.
  const char* find(off_t at, size_t length) const;
  // Room for a new block of `capacity` bytes (the old one is gone), then the
  // note that `got` bytes were read into it from `start` in a read that began at `began`.
  char* refill(size_t capacity);
  void filled(off_t start, size_t got, Stamp began);
  // The same for a span from `start` (a multiple of kSpanSize), kept beside
  // the block while all spans together hold at most kSpanBytesLimit.
  char* refillPages(off_t start, size_t capacity);
  void pagesFilled(off_t start, size_t got, Stamp began);
  // Whether the count as last read is still fresh, and the note that it was read.
  bool countFresh() const { return countRead_.fresh(*this); }
  void countRead(Stamp began) { countRead_ = began; }
  // Forgets the block, the spans and the count.
  void drop();
  // Tells every open of the file in this process that it changed.
  void noteWrite() const;

 private:
  uint64_t writesNow() const { return writes_ ? writes_->load(std::memory_order_acquire) : 0; }

  // Bytes read at once out of order, from the multiple of kSpanSize they start at.
  struct PageSpan {
    std::string bytes;
    size_t held = 0;  // the bytes' allocation, counted in spanBytes_
    Stamp read;
    uint64_t epoch = 0;  // the cache's epoch when read
  };

  WriteCounter writes_;
  std::string block_;
  off_t blockStart_ = 0;
  Stamp blockRead_, countRead_;
  std::unordered_map<off_t, PageSpan> pages_;
  size_t spanBytes_ = 0;  // the spans' allocated bytes
  uint64_t epoch_ = 0;  // moved by drop(): every span read before is forgotten
};

}  // namespace rt::table
