#include "runtime/table/recordcache.h"

#include <sys/stat.h>
#include <time.h>

#include <map>
#include <mutex>
#include <utility>

namespace rt::table {

namespace {

// The coarse clock is read from memory the kernel updates each tick; the
// precise one costs as much as reading a record from the block.
int64_t CoarseNowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

WriteCounter WriteCounterOf(int descriptor) {
  struct stat st {};
  if (::fstat(descriptor, &st) != 0) return std::make_shared<std::atomic<uint64_t>>(0);
  static std::mutex mutex;
  static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<std::atomic<uint64_t>>> counters;
  std::lock_guard lock(mutex);
  auto& slot = counters[{st.st_dev, st.st_ino}];
  WriteCounter counter = slot.lock();
  if (!counter) {
    counter = std::make_shared<std::atomic<uint64_t>>(0);
    slot = counter;
  }
  // Inodes of closed files come back for new ones; drop the counters nobody holds.
  std::erase_if(counters, [](const auto& entry) { return entry.second.expired(); });
  return counter;
}

bool RecordCache::Stamp::fresh(const RecordCache& cache) const {
  if (!valid) return false;
  if (!cache.writes_) return true;
  return writes == cache.writesNow() &&
         CoarseNowNs() - atNs < std::chrono::duration_cast<std::chrono::nanoseconds>(kSharedReuse).count();
}

RecordCache::Stamp RecordCache::now() const {
  return {writes_ ? CoarseNowNs() : 0, writesNow(), true};
}

const char* RecordCache::find(off_t at, size_t length) const {
  if (at >= blockStart_ && at + off_t(length) <= blockStart_ + off_t(block_.size()) && blockRead_.fresh(*this)) {
    return block_.data() + (at - blockStart_);
  }
  if (pages_.empty()) return nullptr;
  const auto span = pages_.find(at / kSpanSize * kSpanSize);
  if (span == pages_.end()) return nullptr;
  const PageSpan& s = span->second;
  if (s.epoch != epoch_ || at + off_t(length) > span->first + off_t(s.bytes.size()) || !s.read.fresh(*this)) {
    return nullptr;
  }
  return s.bytes.data() + (at - span->first);
}

char* RecordCache::refill(size_t capacity) {
  blockRead_ = {};
  block_.resize(capacity);
  return block_.data();
}

void RecordCache::filled(off_t start, size_t got, Stamp began) {
  block_.resize(got);
  blockStart_ = start;
  blockRead_ = began;
}

char* RecordCache::refillPages(off_t start, size_t capacity) {
  PageSpan& span = pages_[start];
  spanBytes_ -= span.held;
  if (span.held != capacity) std::string().swap(span.bytes);  // allocated anew, to the byte
  for (auto other = pages_.begin(); spanBytes_ + capacity > kSpanBytesLimit && other != pages_.end();) {
    if (other->first == start) {
      ++other;
      continue;
    }
    spanBytes_ -= other->second.held;
    other = pages_.erase(other);  // any one will do
  }
  span.read = {};
  span.epoch = epoch_;
  span.bytes.resize(capacity);
  span.held = span.bytes.capacity();
  spanBytes_ += span.held;
  return span.bytes.data();
}

void RecordCache::pagesFilled(off_t start, size_t got, Stamp began) {
  PageSpan& span = pages_[start];
  span.bytes.resize(got);
  span.read = began;
}

void RecordCache::drop() {
  block_.clear();
  blockRead_ = {};
  countRead_ = {};
  ++epoch_;  // the spans stay allocated for the next reads of their pages
}

void RecordCache::noteWrite() const {
  if (writes_) writes_->fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace rt::table
