#include "runtime/table/ntxindex.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <sys/random.h>

#include "runtime/core/waitclock.h"
#include "runtime/os/filereplacer.h"
#include "runtime/table/checksum.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/replacefile.h"
#include "runtime/table/tablefault.h"

namespace rt::table {
namespace {

constexpr uint16_t kSignature = 0x0006;
constexpr int kMaxDepth = 64;  // deeper than any real tree: a cycle in a corrupt file
constexpr int kKeyTextOffset = 22, kUniqueOffset = 278, kDescendOffset = 280, kForOffset = 282, kTagOffset = 538;
constexpr int kGenerationOffset = 1008, kJournalAtOffset = 1016, kStateOffset = 1020, kUnsyncedOffset = 1021;
enum State : unsigned char { kClean = 0, kJournalled = 1, kStale = 2 };
constexpr char kJournalMagic[4] = {'N', 'T', 'X', 'J'};

// Another runtime rebuilding an index cuts the file to nothing before it
// takes the index lock, and writes it whole once it has it: a shared open
// that finds the file shorter than its header looks at its length every
// millisecond, without the lock, and tries again as soon as it is whole; half
// a second after it first found it so, it calls the index corrupt.
constexpr std::chrono::milliseconds kRebuildLook(1), kRebuildPatience(500);

// Marks `file`, on the disk, as holding writes that may not have reached it
// yet, before the first of them; the caller holds kIndexWriterLock (read).
void MarkUnsynced(os::File& file, const std::string& path) {
  unsigned char mark = 0;
  if (file.readAt(&mark, 1, kUnsyncedOffset) && mark == 1) return;  // set and synced by a live writer
  mark = 1;
  if (!file.writeAt(&mark, 1, kUnsyncedOffset) || !file.sync()) {
    Fail(gen::kWrite, "Index cannot be written to the disk", path, file.error());
  }
}

// Lets go of kIndexWriterLock, and takes the mark away when no other writer
// holds it. REQUIRES: every write of this writer synced. A failure leaves the
// mark, which costs the next open a rebuild and nothing else.
void ClearUnsynced(os::File& file) {
  file.unlock(kIndexWriterLock, 1);
  if (!file.tryLock(kIndexWriterLock, 1, LockKind::Write)) return;
  const unsigned char clear = 0;
  file.writeAt(&clear, 1, kUnsyncedOffset);
  file.unlock(kIndexWriterLock, 1);
}

// Whether the header page `h` shows writes of a writer that is gone: a power
// loss may have kept any part of them.
bool LeftUnsynced(const os::File& file, const unsigned char* h) {
  return h[kUnsyncedOffset] == 1 && !file.lockedElsewhere(kIndexWriterLock, 1);
}

// A generation for a write of the tree: 64 bits from the system's random
// source, so that no two writes, of this process, of one forked from it or of
// another, give the file the same one, and an older copy of the file written
// back over it moves on to another than the newer one had. Should the source
// fail, the generation is 0, as another runtime's build leaves it, and the
// file's stamp alone tells the change.
uint64_t NewGeneration() {
  uint64_t generation = 0;
  while (::getrandom(&generation, sizeof generation, 0) < 0 && errno == EINTR) {
  }
  return generation;
}

// What the allocator takes for `bytes` (glibc: a size word, steps of 16, 32 at least).
size_t HeapBytes(size_t bytes) { return std::max<size_t>(32, (bytes + 8 + 15) / 16 * 16); }

int MaxKeysFor(int keySize) {
  int n = (NtxIndex::kPageSize - 2) / (keySize + 10) - 1;
  return n & ~1;
}

void HeaderBytes(const NtxMeta& meta, uint16_t counter, uint32_t root, uint32_t freeList, unsigned char* h) {
  std::memset(h, 0, NtxIndex::kPageSize);
  int maxKeys = MaxKeysFor(meta.keySize);
  PutU16(h, kSignature);
  PutU16(h + 2, counter);
  PutU32(h + 4, root);
  PutU32(h + 8, freeList);
  PutU16(h + 12, uint16_t(meta.keySize + 8));
  PutU16(h + 14, uint16_t(meta.keySize));
  PutU16(h + 16, uint16_t(meta.keyDecimals));
  PutU16(h + 18, uint16_t(maxKeys));
  PutU16(h + 20, uint16_t(maxKeys / 2));
  std::memcpy(h + kKeyTextOffset, meta.keyText.data(), std::min<size_t>(meta.keyText.size(), 255));
  h[kUniqueOffset] = meta.unique ? 1 : 0;
  h[kDescendOffset] = meta.descending ? 1 : 0;
  std::memcpy(h + kForOffset, meta.forText.data(), std::min<size_t>(meta.forText.size(), 255));
  std::memcpy(h + kTagOffset, meta.tag.data(), std::min<size_t>(meta.tag.size(), 11));
}

// One item as a page holds it; `key` points at keySize bytes.
struct ItemRef {
  uint32_t child;
  uint32_t recno;
  const char* key;
};

// Writes a page of `count` items, item j being itemAt(j), and the rightmost child `right`.
template <class ItemAt>
void PutPage(unsigned char* out, int maxKeys, int keySize, size_t count, uint32_t right, ItemAt&& itemAt) {
  std::memset(out, 0, NtxIndex::kPageSize);
  const int itemSize = keySize + 8;
  const int firstItem = 2 + 2 * (maxKeys + 1);
  PutU16(out, uint16_t(count));
  for (int j = 0; j <= maxKeys; ++j) PutU16(out + 2 + 2 * j, uint16_t(firstItem + j * itemSize));
  for (size_t j = 0; j < count; ++j) {
    ItemRef it = itemAt(j);
    unsigned char* item = out + firstItem + j * itemSize;
    PutU32(item, it.child);
    PutU32(item + 4, it.recno);
    std::memcpy(item + 8, it.key, size_t(keySize));
  }
  PutU32(out + firstItem + count * itemSize, right);
}

// Asks the system to back the whole 2 MB pages inside [data, data + bytes)
// with huge pages: a rebuild's buffers are tens of megabytes touched once, and
// faulting them in 4 KB at a time took as long as sorting them.
void AdviseHugePages(void* data, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kHuge - 1);
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // only a hint
}

// A vector of `count` elements left unset, its memory advised as above.
template <class T>
std::vector<T> UnsetVector(size_t count) {
  std::vector<T> v;
  v.reserve(count);
  AdviseHugePages(v.data(), count * sizeof(T));
  v.resize(count);
  return v;
}

// Packed to 12 bytes: each pass of the sort moves every slot.
struct __attribute__((packed, aligned(4))) SortSlot {
  SortSlot() {}  // left unset: every slot is written before it is read
  SortSlot(uint64_t p, uint32_t a) : prefix(p), at(a) {}
  uint64_t prefix;  // first 8 key bytes, big-endian, complemented when descending
  uint32_t at;
};

// Stable sort of `slots` by prefix, a byte at a time from the lowest; bytes
// that are the same in every slot take no pass.
void RadixSortByPrefix(std::vector<SortSlot>& slots) {
  std::vector<std::array<size_t, 256>> counts(8);
  for (const SortSlot& s : slots)
    for (int b = 0; b < 8; ++b) ++counts[b][(s.prefix >> (8 * b)) & 0xFF];
  std::vector<SortSlot> buffer = UnsetVector<SortSlot>(slots.size());
  for (int b = 0; b < 8; ++b) {
    auto& c = counts[b];
    if (std::find(c.begin(), c.end(), slots.size()) != c.end()) continue;
    size_t sum = 0;
    for (size_t& n : c) sum += std::exchange(n, sum);
    for (const SortSlot& s : slots) buffer[c[(s.prefix >> (8 * b)) & 0xFF]++] = s;
    slots.swap(buffer);
  }
}

// Positions of the `count` keys of `keySize` bytes in `flat` (each followed
// by its record number), sorted by key, reversed when `descending`, equal keys
// by record number. The keys' first 8 bytes, held beside each position, are
// radix sorted; only runs that share them are compared further.
std::vector<uint32_t> SortedKeys(const char* flat, size_t keySize, uint32_t count, bool descending) {
  const size_t stride = keySize + 4, head = std::min<size_t>(keySize, 8);
  std::vector<SortSlot> slots = UnsetVector<SortSlot>(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t prefix = 0;
    const auto* key = reinterpret_cast<const unsigned char*>(flat + i * stride);
    for (size_t b = 0; b < 8; ++b) prefix = prefix << 8 | (b < head ? key[b] : 0);
    slots[i] = SortSlot(descending ? ~prefix : prefix, i);
  }
  RadixSortByPrefix(slots);
  const int dir = descending ? -1 : 1;
  auto recnoOf = [&](uint32_t i) { return U32(reinterpret_cast<const unsigned char*>(flat + i * stride + keySize)); };
  auto rest = [&](const SortSlot& a, const SortSlot& b) {
    int c = keySize > head ? std::memcmp(flat + a.at * stride + head, flat + b.at * stride + head, keySize - head) * dir : 0;
    return c != 0 ? c < 0 : recnoOf(a.at) < recnoOf(b.at);
  };
  for (size_t from = 0, to; from < slots.size(); from = to) {
    for (to = from + 1; to < slots.size() && slots[to].prefix == slots[from].prefix;) ++to;
    if (to - from > 1) std::sort(slots.begin() + from, slots.begin() + to, rest);
  }
  std::vector<uint32_t> order = UnsetVector<uint32_t>(count);
  for (uint32_t i = 0; i < count; ++i) order[i] = slots[i].at;
  return order;
}

}  // namespace

// Holds the index lock of a shared open for one operation and brings the cache
// up to date; a writer that died half-way is undone first, under the write lock.
// Within RecordCache::kSharedReuse of the last time the cached tree was found
// current, and with no write to the file in this process since, an operation
// reads the cache without the lock, and takes it only when it needs a page
// the cache lacks (lockForMiss).
class NtxIndex::ReadGuard {
 public:
  explicit ReadGuard(NtxIndex& ix) : ix_(ix) {
    if (ix_.exclusive_) return;
    if (ix_.maxKeys_ != 0 && ix_.checked_.fresh(ix_.freshness_)) {
      ix_.unlocked_ = true;
      return;
    }
    const RecordCache::Stamp began = ix_.freshness_.now();
    LockOrFail(ix_.file_, kIndexLock, 1, LockKind::Read, "Index");
    try {
      unsigned char h[kPageSize];
      ix_.readHeaderPage(h);
      if (h[kStateOffset] == kJournalled) {
        ix_.file_.unlock(kIndexLock, 1);  // two readers converting at once would wait on each other
        LockOrFail(ix_.file_, kIndexLock, 1, LockKind::Write, "Index");
        ix_.readHeaderPage(h);  // another reader may have put it right meanwhile
        ix_.recoverIfInterrupted(h);
        LockOrFail(ix_.file_, kIndexLock, 1, LockKind::Read, "Index");  // a conversion down never waits
      }
      ix_.refresh(h);
    } catch (...) {
      ix_.file_.unlock(kIndexLock, 1);
      throw;
    }
    ix_.readLocked_ = true;
    ix_.checked_ = began;
  }
  ~ReadGuard() {
    ix_.trimCache();
    ix_.unlocked_ = false;
    if (ix_.readLocked_) {
      ix_.readLocked_ = false;
      ix_.file_.unlock(kIndexLock, 1);
    }
  }

 private:
  NtxIndex& ix_;
};

void NtxIndex::lockForMiss() {
  unlocked_ = false;
  const RecordCache::Stamp began = freshness_.now();
  LockOrFail(file_, kIndexLock, 1, LockKind::Read, "Index");
  readLocked_ = true;
  unsigned char h[kPageSize];
  readHeaderPage(h);
  if (h[kStateOffset] == kJournalled || !showsCachedTree(h, file_.stamp())) {
    checked_ = {};
    throw ViewMoved{};
  }
  checked_ = began;
}

template <class Body>
auto NtxIndex::reading(Body&& body) {
  return waitingOutRebuilds([&] {
    try {
      ReadGuard g(*this);
      return body();
    } catch (const ViewMoved&) {
      // Another writer changed the tree after it was cached: again, under the lock.
    }
    ReadGuard g(*this);
    return body();
  });
}

template <class Operation>
auto NtxIndex::waitingOutRebuilds(Operation&& operation) {
  std::optional<waitclock::Clock::time_point> deadline;
  for (;;) {
    try {
      return operation();
    } catch (const CutShort&) {
      // The operation let go of the lock as it left, so the rebuild can go on.
      checked_ = {};
      if (!deadline) deadline = waitclock::Now() + kRebuildPatience;
      if (!waitedWhileCutShort(*deadline)) {
        Fail(gen::kCorruption, "Corrupt index header: file too short; another program may be rebuilding it", path_);
      }
    }
  }
}

bool NtxIndex::waitedWhileCutShort(waitclock::Clock::time_point deadline) const {
  while (waitclock::Now() < deadline) {
    waitclock::SleepFor(kRebuildLook);
    if (!cutShort()) return true;
  }
  return false;
}

bool NtxIndex::cutShort() const {
  const int64_t size = file_.size();
  return !exclusive_ && size >= 0 && size < kPageSize;
}

void NtxIndex::throwIfCutShort() const {
  if (cutShort()) throw CutShort{};
}

// Like ReadGuard with the write lock; writes the changed pages before letting go.
class NtxIndex::WriteGuard {
 public:
  explicit WriteGuard(NtxIndex& ix) : ix_(ix) {
    if (ix_.exclusive_) return;
    LockOrFail(ix_.file_, kIndexLock, 1, LockKind::Write, "Index");
    try {
      ix_.readHeaderPage(header_);
      ix_.recoverIfInterrupted(header_);
      ix_.refresh(header_);
      ix_.fileEndRead_ = false;  // another writer may have added pages: allocate() reads it
    } catch (...) {
      ix_.file_.unlock(kIndexLock, 1);
      throw;
    }
  }
  void commit() {
    if (!ix_.exclusive_) ix_.writeBack(header_);
  }
  ~WriteGuard() {
    if (!ix_.exclusive_ && (!ix_.dirty_.empty() || ix_.headerDirty_)) {
      // An operation failed half-way: forget its pages.
      ix_.dirty_.clear();
      ix_.clearCache();
      ix_.headerDirty_ = false;
      ix_.maxKeys_ = 0;
    }
    ix_.trimCache();
    if (!ix_.exclusive_) ix_.file_.unlock(kIndexLock, 1);
  }

 private:
  NtxIndex& ix_;
  unsigned char header_[kPageSize];  // as the file holds it while the lock stands
};

void NtxIndex::KeyBuffer::reserve(uint32_t keys, int keySize) {
  flat.reserve(size_t(keys) * size_t(keySize + 4));
  AdviseHugePages(flat.data(), flat.capacity());
}

void NtxIndex::KeyBuffer::add(std::string_view key, uint32_t recno) {
  char bytes[4];
  PutU32(reinterpret_cast<unsigned char*>(bytes), recno);
  flat.insert(flat.end(), key.begin(), key.end());
  flat.insert(flat.end(), bytes, bytes + 4);
  ++count;
}

void NtxIndex::Build(const std::string& path, const NtxMeta& meta, KeyBuffer& keys, bool shared) {
  const size_t ks = meta.keySize, stride = ks + 4;
  const char* flat = keys.flat.data();
  auto recnoOf = [&](uint32_t i) { return U32(reinterpret_cast<const unsigned char*>(flat + i * stride + ks)); };
  std::vector<uint32_t> order = SortedKeys(flat, ks, keys.count, meta.descending);
  if (meta.unique) {
    auto last = std::unique(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      return std::memcmp(flat + a * stride, flat + b * stride, ks) == 0;
    });
    order.erase(last, order.end());
  }

  const int maxKeys = MaxKeysFor(meta.keySize);
  const size_t group = maxKeys - 1;  // items per page; the last page of a level may take one more
  std::string out(kPageSize, '\0');  // header page, filled in at the end
  size_t pages = 1;  // the root; each level sends one item of every page up
  for (size_t n = order.size(); n > size_t(maxKeys); n /= group + 1) pages += n / (group + 1) + 1;
  out.reserve((pages + 1) * kPageSize);
  AdviseHugePages(out.data(), out.capacity());
  // Pages go straight into `out`; only the separators going up are copied.
  auto writeNode = [&](auto&& itemAt, size_t from, size_t to, uint32_t right) {
    uint32_t offset = uint32_t(out.size());
    out.resize(out.size() + kPageSize);
    PutPage(reinterpret_cast<unsigned char*>(out.data()) + offset, maxKeys, meta.keySize, to - from, right,
            [&](size_t j) { return itemAt(from + j); });
    return offset;
  };
  // One level: nodes of `group` items with one separator item between them going up.
  auto buildLevel = [&](auto&& itemAt, size_t count, uint32_t right, std::vector<Item>& up) {
    size_t pos = 0;
    while (count - pos > group + 1) {
      ItemRef sep = itemAt(pos + group);
      uint32_t child = writeNode(itemAt, pos, pos + group, sep.child);
      up.push_back(Item{child, sep.recno, std::string(sep.key, ks)});
      pos += group + 1;
    }
    return writeNode(itemAt, pos, count, right);
  };
  auto leafAt = [&](size_t i) {
    // The keys are read in sorted order, scattered over `flat`: ask for them ahead.
    if (i + 16 < order.size()) __builtin_prefetch(flat + size_t(order[i + 16]) * stride);
    return ItemRef{0, recnoOf(order[i]), flat + size_t(order[i]) * stride};
  };
  std::vector<Item> level;
  auto levelAt = [&](size_t i) { return ItemRef{level[i].child, level[i].recno, level[i].key.data()}; };
  uint32_t right = 0;
  if (order.size() > size_t(maxKeys)) {
    right = buildLevel(leafAt, order.size(), 0, level);
    while (level.size() > size_t(maxKeys)) {
      std::vector<Item> up;
      right = buildLevel(levelAt, level.size(), right, up);
      level.swap(up);
    }
  }
  uint32_t root = order.size() > size_t(maxKeys) ? writeNode(levelAt, 0, level.size(), right)
                                                 : writeNode(leafAt, 0, order.size(), 0);
  HeaderBytes(meta, 1, root, 0, reinterpret_cast<unsigned char*>(out.data()));
  if (shared) {
    // Never through a symbolic link at the name: in a folder shared with
    // other users it may name any file of this one. Nor is the link replaced,
    // as below: other copies may hold the file it names open, and would go on
    // with that one.
    os::File existing = os::File::Open(path, true, false);
    if (existing.error() == ELOOP) {
      Fail(gen::kCreate,
           "Index is a symbolic link, and the index of a table open shared is built in place, never through a "
           "link: remove the link",
           path, ELOOP);
    }
    if (existing.valid()) return ReplaceInPlace(existing, path, out);
  }
  ReplaceFile(path, out, "Index", gen::kWrite);
}

// Other copies keep their descriptors of a shared index, so a rename would leave
// them on the old file: the new contents go into the same file under the write
// lock, journalled, with an update counter and a generation they have not
// seen. The file is marked unsynced on the disk first and synced before the
// mark goes, so a power loss half-way leaves an index the next open rebuilds.
void NtxIndex::ReplaceInPlace(os::File& file, const std::string& path, std::string& bytes) {
  LockOrFail(file, kIndexLock, 1, LockKind::Write, "Index");
  try {
    LockOrFail(file, kIndexWriterLock, 1, LockKind::Read, "Index");
  } catch (const TableFault&) {
    file.unlock(kIndexLock, 1);
    throw;
  }
  // The mark goes once everything written (or put back) is synced; a sync
  // that failed once proves nothing when it is tried again.
  struct Release {
    os::File& file;
    enum { kUnsynced, kSynced, kSyncFailed } state = kUnsynced;
    ~Release() {
      if (state == kSynced || (state == kUnsynced && file.sync())) ClearUnsynced(file);
      file.unlock(kIndexWriterLock, 1);
      file.unlock(kIndexLock, 1);
    }
  } release{file};
  unsigned char old[kPageSize];
  if (!file.readAt(old, kPageSize, 0)) Fail(gen::kRead, "Index header cannot be read", path, file.error());
  try {
    RecoverIfInterrupted(file, path, old);
  } catch (const TableFault&) {
    // A write-back that cannot be undone: its pages are replaced all the same.
  }
  MarkUnsynced(file, path);
  auto* header = reinterpret_cast<unsigned char*>(bytes.data());
  PutU16(header + 2, uint16_t(U16(old + 2) + 1));
  PutU64(header + kGenerationOffset, NewGeneration());
  header[kUnsyncedOffset] = 1;
  std::vector<PageWrite> pages;
  for (size_t at = kPageSize; at < bytes.size(); at += kPageSize) {
    pages.push_back({uint32_t(at), reinterpret_cast<const unsigned char*>(bytes.data()) + at});
  }
  RecordCache(WriteCounterOf(file.descriptor())).noteWrite();  // opens of it in this process read it again
  WriteJournalled(file, path, pages, header, int64_t(bytes.size()));
  if (!file.sync()) {
    release.state = Release::kSyncFailed;
    Fail(gen::kWrite, "Index cannot be written to the disk", path, file.error());
  }
  release.state = Release::kSynced;
}

// The journal holds the old images of the pages a write-back changes and the
// file's old length: "NTXJ", length (8 bytes), page count (4), then per page
// its offset (4) and 1024 bytes, and an FNV-1a checksum (4) of everything
// before it. It goes past the end of everything the write-back writes; the
// header's state byte says kJournalled, and the 4 bytes before it where the
// journal lies, from before the first page is written until the new header
// is in place. Cutting the file to its new length drops the journal.
void NtxIndex::WriteJournalled(os::File& file, const std::string& path, const std::vector<PageWrite>& pages,
                               const unsigned char* header, int64_t newLength) {
  const int64_t oldLength = file.size();
  std::string journal(kJournalMagic, sizeof kJournalMagic);
  journal.resize(16);
  PutU32(reinterpret_cast<unsigned char*>(journal.data()) + 4, uint32_t(oldLength));
  PutU32(reinterpret_cast<unsigned char*>(journal.data()) + 8, uint32_t(uint64_t(oldLength) >> 32));
  uint32_t saved = 0;
  int64_t end = std::max<int64_t>(oldLength, newLength);
  auto save = [&](uint32_t offset) {
    end = std::max<int64_t>(end, int64_t(offset) + kPageSize);
    if (int64_t(offset) + kPageSize > oldLength) return;
    size_t at = journal.size();
    journal.resize(at + 4 + kPageSize);
    PutU32(reinterpret_cast<unsigned char*>(journal.data()) + at, offset);
    if (!file.readAt(journal.data() + at + 4, kPageSize, offset)) Fail(gen::kRead, "Index page cannot be read", path, file.error());
    ++saved;
  };
  save(0);
  for (const PageWrite& p : pages) save(p.offset);
  PutU32(reinterpret_cast<unsigned char*>(journal.data()) + 12, saved);
  uint32_t sum = Checksum(journal);
  journal.resize(journal.size() + 4);
  PutU32(reinterpret_cast<unsigned char*>(journal.data()) + journal.size() - 4, sum);

  const int64_t journalAt = (end + kPageSize - 1) / kPageSize * kPageSize;
  unsigned char state[5];
  PutU32(state, uint32_t(journalAt));
  state[4] = kJournalled;
  bool ok = journalAt <= UINT32_MAX && file.writeAt(journal.data(), journal.size(), journalAt) &&
            file.writeAt(state, sizeof state, kJournalAtOffset);
  if (!ok) {
    int error = file.error();
    file.truncate(oldLength);
    Fail(gen::kWrite, "Index cannot be written", path, error);
  }
  // New pages, the header with its state back to clean, then the length.
  for (const PageWrite& p : pages) ok = ok && file.writeAt(p.bytes, kPageSize, p.offset);
  ok = ok && file.writeAt(header, kPageSize, 0) && file.truncate(newLength > 0 ? newLength : end);
  if (!ok) {
    int error = file.error();
    unsigned char h[kPageSize] = {};
    h[kStateOffset] = kJournalled;
    PutU32(h + kJournalAtOffset, uint32_t(journalAt));
    try {
      RecoverIfInterrupted(file, path, h);  // puts the old pages back
    } catch (const TableFault&) {
      // The journal stays, marked in the header: the next operation puts the old pages back.
    }
    Fail(gen::kWrite, "Index cannot be written", path, error);
  }
}

void NtxIndex::RecoverIfInterrupted(os::File& file, const std::string& path, unsigned char* header) {
  if (header[kStateOffset] != kJournalled) return;
  auto fail = [&](const std::string& why) {
    Fail(gen::kCorruption, "Index was left half-written and " + why + "; rebuild it", path);
  };
  const int64_t journalAt = U32(header + kJournalAtOffset), length = file.size();
  unsigned char head[16];
  if (journalAt + 20 > length || !file.readAt(head, sizeof head, journalAt)) fail("its journal is missing");
  const uint64_t size = 20 + uint64_t(U32(head + 12)) * (4 + kPageSize);
  if (std::memcmp(head, kJournalMagic, 4) != 0 || int64_t(size) > length - journalAt) fail("its journal is damaged");
  std::string journal(size_t(size), '\0');
  if (!file.readAt(journal.data(), journal.size(), journalAt)) fail("its journal cannot be read");
  const auto* b = reinterpret_cast<const unsigned char*>(journal.data());
  const uint32_t count = U32(b + 12);
  if (U32(b + size - 4) != Checksum(journal.substr(0, size - 4))) fail("its journal is damaged");
  int64_t oldLength = int64_t(U32(b + 4)) | int64_t(U32(b + 8)) << 32;
  bool ok = true;
  // Pages first, the old header (its state byte clean) last.
  for (uint32_t i = count; ok && i-- > 0;) {
    const unsigned char* entry = b + 16 + size_t(i) * (4 + kPageSize);
    ok = file.writeAt(entry + 4, kPageSize, U32(entry));
  }
  ok = ok && file.sync() && file.truncate(oldLength);
  if (!ok) fail("cannot be restored");
  file.readAt(header, kPageSize, 0);
}

void NtxIndex::recoverIfInterrupted(unsigned char* header) { RecoverIfInterrupted(file_, path_, header); }

void NtxIndex::readHeaderPage(unsigned char* header) {
  int64_t got = file_.readSomeAt(header, kPageSize, 0);
  if (got < 0) Fail(gen::kRead, "Index header cannot be read", path_, errno);
  if (got < kPageSize) {
    throwIfCutShort();
    Fail(gen::kCorruption, "Corrupt index header: file too short", path_);
  }
}

std::unique_ptr<NtxIndex> NtxIndex::Open(const std::string& path, bool exclusive) {
  os::File file = os::File::Open(path, true);
  if (file.error() == EACCES || file.error() == EPERM || file.error() == EROFS) file = os::File::Open(path, false);
  if (!file.valid()) FailOpen("Index", path, file.error());
  std::unique_ptr<NtxIndex> ix(new NtxIndex(std::move(file), path, exclusive));
  if (exclusive && ix->file_.writable()) os::RemoveLeftoverTemporaries(path);  // no other writer is left
  ix->waitingOutRebuilds([&] { ix->readOpened(); });
  return ix;
}

void NtxIndex::readOpened() {
  unsigned char h[kPageSize] = {};
  readHeaderPage(h);
  if (LeftUnsynced(file_, h)) {
    // A power loss may have kept any part of the last writer's pages, and of its journal.
    readHeader();
    stale_ = true;
    return;
  }
  try {
    if (exclusive_) {
      recoverIfInterrupted(h);
      readHeader();
    } else {
      ReadGuard guard(*this);
    }
  } catch (const TableFault& fault) {
    // A write-back that cannot be undone leaves pages that cannot be trusted:
    // with a sound key description the index can still be rebuilt.
    if (fault.error->genCode != gen::kCorruption) throw;
    readHeader();
    stale_ = true;
  }
}

NtxIndex::~NtxIndex() {
  try {
    flush();
    sync();
    if (markedUnsynced_) ClearUnsynced(file_);
  } catch (const TableFault&) {
    // Closing cannot report; the journal keeps the file as it was before the
    // flush, and the mark left on it has the next open rebuild it.
  }
}

void NtxIndex::readHeader() {
  unsigned char h[kPageSize];
  const int64_t fileSize = file_.size();
  auto corrupt = [&](const std::string& why) { Fail(gen::kCorruption, "Corrupt index header: " + why, path_); };
  if (fileSize < 2 * kPageSize || !file_.readAt(h, kPageSize, 0)) {
    throwIfCutShort();
    corrupt("file too short");
  }
  if (U16(h) != kSignature) corrupt("bad signature");
  NtxMeta m;
  m.keySize = U16(h + 14);
  m.keyDecimals = U16(h + 16);
  if (m.keySize < 1 || m.keySize > 250 || U16(h + 12) != m.keySize + 8) corrupt("bad key size");
  int maxKeys = U16(h + 18);
  if (maxKeys < 2 || (maxKeys + 1) * (m.keySize + 10) > kPageSize - 2) corrupt("bad keys per page");
  m.keyText.assign(reinterpret_cast<const char*>(h + kKeyTextOffset), strnlen(reinterpret_cast<const char*>(h + kKeyTextOffset), 256));
  m.forText.assign(reinterpret_cast<const char*>(h + kForOffset), strnlen(reinterpret_cast<const char*>(h + kForOffset), 256));
  m.tag.assign(reinterpret_cast<const char*>(h + kTagOffset), strnlen(reinterpret_cast<const char*>(h + kTagOffset), 12));
  m.unique = h[kUniqueOffset] != 0;
  m.descending = h[kDescendOffset] != 0;
  uint32_t root = U32(h + 4), freeList = U32(h + 8);
  auto badOffset = [&](uint32_t o) { return o % kPageSize != 0 || o >= uint64_t(fileSize); };
  // A bad root or free page leaves the key description, from which the index is rebuilt.
  const bool damaged = root == 0 || badOffset(root) || (freeList != 0 && badOffset(freeList));
  if (damaged) root = freeList = 0;
  meta_ = m;
  maxKeys_ = maxKeys;
  counter_ = U16(h + 2);
  generation_ = U64(h + kGenerationOffset);
  root_ = root;
  freeList_ = freeList;
  fileEnd_ = uint32_t(fileSize / kPageSize * kPageSize);
  stale_ = damaged || h[kStateOffset] == kStale;
  clearCache();
}

bool NtxIndex::showsCachedTree(const unsigned char* h, const std::optional<os::FileStamp>& now) const {
  // A stamp noted within the step file times move by proves nothing of a
  // write in that same step. The header alone tells such a write when it
  // holds a generation of this program's: no other write of ours draws it,
  // another runtime's rebuild zeroes it and its write-backs move the counter.
  const bool stampTells = stamp_ && (stamp_->settled || generation_ != 0);
  return U16(h + 2) == counter_ && U64(h + kGenerationOffset) == generation_ && U32(h + 4) == root_ && now &&
         stampTells && now == stamp_;
}

void NtxIndex::refresh(const unsigned char* h) {
  const std::optional<os::FileStamp> now = file_.stamp();
  if (maxKeys_ != 0 && showsCachedTree(h, now)) {
    freeList_ = U32(h + 8);
    return;
  }
  readHeader();
  stamp_ = now;
}

bool NtxIndex::writeBack(const unsigned char* lockedHeader) {
  if (dirty_.empty() && !headerDirty_) return false;
  markUnsynced();
  std::vector<std::array<unsigned char, kPageSize>> images(dirty_.size());
  std::vector<PageWrite> pages;
  for (uint32_t offset : dirty_) {
    serializePage(cache_.at(offset).page, meta_, maxKeys_, images[pages.size()].data());
    pages.push_back({offset, images[pages.size()].data()});
  }
  unsigned char h[kPageSize];
  if (lockedHeader) {
    std::memcpy(h, lockedHeader, kPageSize);
    h[kUnsyncedOffset] = 1;  // as markUnsynced() left it
  } else {
    readHeaderPage(h);
  }
  const uint16_t counter = uint16_t(counter_ + 1);
  const uint64_t generation = NewGeneration();
  PutU16(h + 2, counter);
  PutU64(h + kGenerationOffset, generation);
  const unsigned char state = outOfDate_ ? kStale : kClean;
  if (pages.size() == 1 && U32(h + 4) == root_ && U32(h + 8) == freeList_ && h[kStateOffset] == state) {
    // One page changes and the tree's shape does not: that page's write alone
    // moves the file from one sound tree to the next, so it needs no journal.
    unsigned char old[kPageSize];
    if (!file_.readAt(old, kPageSize, pages[0].offset)) Fail(gen::kRead, "Index page cannot be read", path_, file_.error());
    if (!file_.writeAt(pages[0].bytes, kPageSize, pages[0].offset) || !file_.writeAt(h, kPageSize, 0)) {
      int error = file_.error();
      file_.writeAt(old, kPageSize, pages[0].offset);
      Fail(gen::kWrite, "Index cannot be written", path_, error);
    }
  } else {
    PutU32(h + 4, root_);
    PutU32(h + 8, freeList_);
    h[kStateOffset] = state;
    WriteJournalled(file_, path_, pages, h, 0);
  }
  counter_ = counter;
  generation_ = generation;
  stamp_ = file_.stamp();  // under the write lock: the file as this write left it
  markClean();
  headerDirty_ = false;
  freshness_.noteWrite();
  return true;
}

void NtxIndex::markUnsynced() {
  unsyncedWrites_ = true;
  if (markedUnsynced_) return;
  LockOrFail(file_, kIndexWriterLock, 1, LockKind::Read, "Index");
  markedUnsynced_ = true;
  MarkUnsynced(file_, path_);
}

void NtxIndex::sync() {
  if (!unsyncedWrites_) return;
  if (!file_.sync()) Fail(gen::kWrite, "Index cannot be written to the disk", path_, file_.error());
  unsyncedWrites_ = false;
}

bool NtxIndex::writeBackOrMarkStale() {
  try {
    return writeBack();
  } catch (const TableFault&) {
    // The table may hold records these pages index: until they are written,
    // the file says it needs a rebuild (one byte in place, which a full disk takes).
    writeState(kStale);
    throw;
  }
}

void NtxIndex::flush() {
  if (!exclusive_) return;
  writeBackOrMarkStale();
  trimCache();
}

void NtxIndex::markStale() {
  flush();
  outOfDate_ = true;  // later write-backs keep the mark
  if (!writeState(kStale) || !file_.sync()) Fail(gen::kWrite, "Index cannot be written", path_, file_.error());
}

bool NtxIndex::writeState(unsigned char state) {
  return file_.writeAt(&state, 1, kStateOffset);
}

NtxIndex::PageRef NtxIndex::page(uint32_t offset) {
  auto it = cache_.find(offset);
  if (it != cache_.end()) {
    if (it->second.use != lru_.end()) lru_.splice(lru_.begin(), lru_, it->second.use);
    return PageRef(it->second);
  }
  if (unlocked_) lockForMiss();
  if (offset >= fileEnd_) {  // another writer may have added pages since
    fileEnd_ = uint32_t(file_.size() / kPageSize * kPageSize);
  }
  if (offset == 0 || offset % kPageSize != 0 || offset >= fileEnd_) {
    throwIfCutShort();
    Fail(gen::kCorruption, "Corrupt index: page offset out of range", path_);
  }
  // While the cache has room, the pages after it come in the same read.
  const bool full = lruBytes_ >= kCachedBytesLimit;
  const size_t wanted = full ? 1 : std::min<size_t>(kReadAheadPages, (fileEnd_ - offset) / kPageSize);
  unsigned char buf[kReadAheadPages * kPageSize];
  const int64_t got = file_.readSomeAt(buf, wanted * kPageSize, offset);
  if (got < kPageSize) {
    throwIfCutShort();
    Fail(gen::kRead, "Index page cannot be read", path_);
  }
  // At the bound the page read takes the place, and the memory, of the least recently used one.
  it = full && cache_.at(lru_.back()).pins == 0 ? reuseLeastRecentlyUsed(offset) : cache_.try_emplace(offset).first;
  try {
    parsePage(buf, it->second.page);
  } catch (...) {
    cache_.erase(it);
    throw;
  }
  markUnchanged(it->second, offset, true);
  for (int64_t at = kPageSize; at + kPageSize <= got && lruBytes_ < kCachedBytesLimit; at += kPageSize) {
    cacheReadAhead(offset + uint32_t(at), buf + at);
  }
  return PageRef(it->second);
}

void NtxIndex::cacheReadAhead(uint32_t offset, const unsigned char* bytes) {
  auto [it, added] = cache_.try_emplace(offset);
  if (!added) return;  // cached already, perhaps changed
  try {
    parsePage(bytes, it->second.page);
  } catch (const TableFault&) {
    cache_.erase(it);  // no page of the tree: a free page's leftovers, say
    return;
  }
  markUnchanged(it->second, offset, false);  // unused, it is the first to go
}

NtxIndex::Cache::iterator NtxIndex::reuseLeastRecentlyUsed(uint32_t offset) {
  auto node = cache_.extract(lru_.back());
  RequireUnpinned(node.mapped());
  lruBytes_ -= node.mapped().memory;
  lru_.pop_back();
  node.key() = offset;
  return cache_.insert(std::move(node)).position;
}

void NtxIndex::putDirty(uint32_t offset, Page p) {
  auto [it, added] = cache_.try_emplace(offset, CachedPage{std::move(p), lru_.end()});
  if (!added) it->second.page = std::move(p);
  markDirty(offset);
}

void NtxIndex::markDirty(uint32_t offset) {
  CachedPage& c = cache_.at(offset);
  if (c.use != lru_.end()) {
    lruBytes_ -= c.memory;
    lru_.erase(std::exchange(c.use, lru_.end()));
  }
  dirty_.insert(offset);
}

void NtxIndex::markClean() {
  for (uint32_t offset : dirty_) markUnchanged(cache_.at(offset), offset, true);
  dirty_.clear();
}

void NtxIndex::markUnchanged(CachedPage& cached, uint32_t offset, bool mostRecent) {
  cached.memory = MemoryOf(cached.page);
  lruBytes_ += cached.memory;
  cached.use = lru_.insert(mostRecent ? lru_.begin() : lru_.end(), offset);
}

size_t NtxIndex::MemoryOf(const Page& p) {
  // The map's node and its bucket, the recency list's node, the items, and
  // each key too long to stay inside its string.
  static const size_t kNodes = HeapBytes(sizeof(Cache::value_type) + sizeof(void*)) + sizeof(void*) +
                               HeapBytes(sizeof(uint32_t) + 2 * sizeof(void*));
  size_t bytes = kNodes + (p.items.capacity() > 0 ? HeapBytes(p.items.capacity() * sizeof(Item)) : 0);
  for (const Item& it : p.items) {
    const bool inside = it.key.data() >= reinterpret_cast<const char*>(&it.key) &&
                        it.key.data() < reinterpret_cast<const char*>(&it.key + 1);
    if (!inside) bytes += HeapBytes(it.key.capacity() + 1);
  }
  return bytes;
}

void NtxIndex::trimCache() {
  while (lruBytes_ > kCachedBytesLimit && cache_.at(lru_.back()).pins == 0) {
    lruBytes_ -= cache_.at(lru_.back()).memory;
    cache_.erase(lru_.back());
    lru_.pop_back();
  }
}

void NtxIndex::clearCache() {
  for (const auto& [offset, cached] : cache_) RequireUnpinned(cached);
  cache_.clear();
  lru_.clear();
  lruBytes_ = 0;
  lastPath_.clear();
}

void NtxIndex::RequireUnpinned(const CachedPage& cached) {
  if (cached.pins == 0) return;
  std::fprintf(stderr, "NtxIndex: a page still in use was dropped from the cache\n");
  std::abort();
}

void NtxIndex::parsePage(const unsigned char* b, Page& out) const {
  const int n = U16(b);
  const int itemSize = meta_.keySize + 8;
  auto corrupt = [&](const char* why) { Fail(gen::kCorruption, std::string("Corrupt index page: ") + why, path_); };
  if (n > maxKeys_) corrupt("too many keys");
  out.items.resize(n);  // an insert makes room when it comes: most cached pages are only read
  for (int j = 0; j <= n; ++j) {
    int at = U16(b + 2 + 2 * j);
    if (at < 2 || at + (j < n ? itemSize : 4) > kPageSize) corrupt("item offset out of range");
    uint32_t child = U32(b + at);
    if (child % kPageSize != 0) corrupt("child offset not on a page");
    if (j == n) {
      out.right = child;
      break;
    }
    out.items[j].child = child;
    out.items[j].recno = U32(b + at + 4);
    out.items[j].key.assign(reinterpret_cast<const char*>(b + at + 8), meta_.keySize);
  }
}

void NtxIndex::serializePage(const Page& p, const NtxMeta& meta, int maxKeys, unsigned char* out) {
  PutPage(out, maxKeys, meta.keySize, p.items.size(), p.right, [&](size_t j) {
    const Item& it = p.items[j];
    return ItemRef{it.child, it.recno, it.key.data()};
  });
}

uint32_t NtxIndex::allocate() {
  uint32_t offset;
  if (freeList_ != 0) {
    offset = freeList_;
    freeList_ = page(offset)->right;
  } else {
    if (!exclusive_ && !fileEndRead_) fileEnd_ = uint32_t(file_.size() / kPageSize * kPageSize);
    fileEndRead_ = true;
    offset = fileEnd_;
    fileEnd_ += kPageSize;
  }
  putDirty(offset, Page());
  headerDirty_ = true;
  return offset;
}

// A free page is an empty page whose right pointer links the next free page.
void NtxIndex::release(uint32_t offset) {
  PageRef p = page(offset);
  p->items.clear();
  p->right = freeList_;
  freeList_ = offset;
  markDirty(offset);
  headerDirty_ = true;
}

int NtxIndex::compareKey(const Item& a, const std::string& key) const {
  int c = std::memcmp(a.key.data(), key.data(), meta_.keySize);
  return meta_.descending ? -c : c;
}

int NtxIndex::compare(const Item& a, const NtxEntry& b) const {
  int c = compareKey(a, b.key);
  if (c != 0) return c;
  return a.recno < b.recno ? -1 : a.recno > b.recno ? 1 : 0;
}

bool NtxIndex::locate(const NtxEntry& entry, Path& path) {
  if (!lastPath_.empty() && lastEntry_ == entry) {
    path = lastPath_;
    return true;
  }
  if (descendTo(entry, path)) return true;
  path.clear();
  return searchEqualKeys(root_, entry, path);
}

// The descent record order gives: finds every entry of an index that files equal keys so.
bool NtxIndex::descendTo(const NtxEntry& entry, Path& path) {
  path.clear();
  for (uint32_t offset = root_; offset != 0;) {
    if (path.size() > size_t(kMaxDepth)) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
    PageRef p = page(offset);
    size_t i = std::partition_point(p->items.begin(), p->items.end(), [&](const Item& it) { return compare(it, entry) < 0; }) -
               p->items.begin();
    if (i < p->items.size() && compare(p->items[i], entry) == 0) {
      path.push_back({offset, int(2 * i + 1)});
      return true;
    }
    path.push_back({offset, int(2 * i)});
    offset = p->child(i);
  }
  return false;
}

// Every item of the entry's key in tree order, with the subtrees among and beside them.
bool NtxIndex::searchEqualKeys(uint32_t offset, const NtxEntry& entry, Path& path) {
  if (path.size() > size_t(kMaxDepth)) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
  PageRef p = page(offset);
  auto items = p->items.begin();
  const size_t from = std::partition_point(items, p->items.end(), [&](const Item& it) { return compareKey(it, entry.key) < 0; }) - items;
  const size_t to = std::partition_point(items, p->items.end(), [&](const Item& it) { return compareKey(it, entry.key) <= 0; }) - items;
  for (size_t j = from; j <= to; ++j) {
    uint32_t child = page(offset)->child(j);
    if (child != 0) {
      path.push_back({offset, int(2 * j)});
      if (searchEqualKeys(child, entry, path)) return true;
      path.pop_back();
    }
    if (j < to && page(offset)->items[j].recno == entry.recno) {
      path.push_back({offset, int(2 * j + 1)});
      return true;
    }
  }
  return false;
}

std::optional<NtxEntry> NtxIndex::walk(Path& path, bool forward) {
  while (!path.empty()) {
    PageRef p = page(path.back().offset);
    const int lastSlot = 2 * int(p->items.size());
    int slot = path.back().slot += forward ? 1 : -1;
    if (slot < 0 || slot > lastSlot) {
      path.pop_back();
      continue;
    }
    if (slot % 2 == 1) {
      const Item& it = p->items[size_t(slot / 2)];
      lastPath_ = path;
      lastEntry_ = NtxEntry{it.key, it.recno};
      return lastEntry_;
    }
    if (uint32_t child = p->child(size_t(slot / 2)); child != 0) {
      if (path.size() > size_t(kMaxDepth)) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
      path.push_back({child, forward ? -1 : 2 * int(page(child)->items.size()) + 1});
    }
  }
  return std::nullopt;
}

std::optional<NtxEntry> NtxIndex::edge(bool first) {
  return reading([&]() -> std::optional<NtxEntry> {
    Path path{{root_, first ? -1 : 2 * int(page(root_)->items.size()) + 1}};
    return walk(path, first);
  });
}

std::optional<NtxEntry> NtxIndex::neighbour(const NtxEntry& from, bool forward) {
  return reading([&]() -> std::optional<NtxEntry> {
    Path path;
    if (locate(from, path)) return walk(path, forward);
    if (forward) return firstWhere(root_, [&](const Item& it) { return compare(it, from) > 0; }, 0);
    return lastWhere(root_, [&](const Item& it) { return compare(it, from) < 0; }, 0);
  });
}

std::optional<NtxEntry> NtxIndex::firstWhere(uint32_t offset, const Pred& pred, int depth) {
  if (depth > kMaxDepth) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
  PageRef p = page(offset);
  size_t i = std::partition_point(p->items.begin(), p->items.end(), [&](const Item& it) { return !pred(it); }) -
             p->items.begin();
  if (!p->leaf() && p->child(i) != 0) {
    Item candidate = i < p->items.size() ? p->items[i] : Item{};
    bool hasCandidate = i < p->items.size();
    auto below = firstWhere(p->child(i), pred, depth + 1);
    if (below) return below;
    if (hasCandidate) return NtxEntry{candidate.key, candidate.recno};
    return std::nullopt;
  }
  if (i < p->items.size()) return NtxEntry{p->items[i].key, p->items[i].recno};
  return std::nullopt;
}

std::optional<NtxEntry> NtxIndex::lastWhere(uint32_t offset, const Pred& pred, int depth) {
  if (depth > kMaxDepth) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
  PageRef p = page(offset);
  size_t i = std::partition_point(p->items.begin(), p->items.end(), pred) - p->items.begin();
  if (!p->leaf() && p->child(i) != 0) {
    Item candidate = i > 0 ? p->items[i - 1] : Item{};
    auto below = lastWhere(p->child(i), pred, depth + 1);
    if (below) return below;
    if (i > 0) return NtxEntry{candidate.key, candidate.recno};
    return std::nullopt;
  }
  if (i > 0) return NtxEntry{p->items[i - 1].key, p->items[i - 1].recno};
  return std::nullopt;
}

std::optional<NtxEntry> NtxIndex::first() { return edge(true); }
std::optional<NtxEntry> NtxIndex::last() { return edge(false); }
std::optional<NtxEntry> NtxIndex::next(const NtxEntry& from) { return neighbour(from, true); }
std::optional<NtxEntry> NtxIndex::prev(const NtxEntry& from) { return neighbour(from, false); }

std::optional<NtxEntry> NtxIndex::seek(std::string_view prefix) {
  return reading([&]() -> std::optional<NtxEntry> {
    size_t len = std::min<size_t>(prefix.size(), meta_.keySize);
    return firstWhere(root_, [&](const Item& it) {
      int c = std::memcmp(it.key.data(), prefix.data(), len);
      return (meta_.descending ? -c : c) >= 0;
    }, 0);
  });
}

bool NtxIndex::contains(const NtxEntry& entry) {
  return reading([&]() -> bool {
    Path path;
    return locate(entry, path);
  });
}

void NtxIndex::insert(const NtxEntry& entry) {
  waitingOutRebuilds([&] {
    WriteGuard g(*this);
    lastPath_.clear();
    if (meta_.unique) {
      auto same = firstWhere(root_, [&](const Item& it) {
        int c = std::memcmp(it.key.data(), entry.key.data(), meta_.keySize);
        return (meta_.descending ? -c : c) >= 0;
      }, 0);
      if (same && same->key == entry.key) return;
    }
    if (auto split = insertInto(root_, entry, 0)) {
      uint32_t newRoot = allocate();
      PageRef r = page(newRoot);
      split->up.child = root_;  // the old root keeps the lower half
      r->items.push_back(split->up);
      r->right = split->newRight;
      root_ = newRoot;
    }
    headerDirty_ = true;
    g.commit();
  });
}

std::optional<NtxIndex::Split> NtxIndex::insertInto(uint32_t offset, const NtxEntry& entry, int depth) {
  if (depth > kMaxDepth) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
  size_t i;
  {
    PageRef p = page(offset);
    i = std::partition_point(p->items.begin(), p->items.end(), [&](const Item& it) { return compare(it, entry) < 0; }) -
        p->items.begin();
    if (i < p->items.size() && compare(p->items[i], entry) == 0) return std::nullopt;  // already there
    if (p->leaf()) {
      p->items.insert(p->items.begin() + i, Item{0, entry.recno, entry.key});
    } else {
      uint32_t child = p->child(i);
      auto below = insertInto(child, entry, depth + 1);
      if (!below) return std::nullopt;
      below->up.child = child;
      p->items.insert(p->items.begin() + i, below->up);
      if (i + 1 < p->items.size()) p->items[i + 1].child = below->newRight;
      else p->right = below->newRight;
    }
  }
  markDirty(offset);
  if (page(offset)->items.size() <= size_t(maxKeys_)) return std::nullopt;
  uint32_t newOffset = allocate();
  PageRef p = page(offset);
  PageRef fresh = page(newOffset);
  size_t mid = p->items.size() / 2;
  Split split{p->items[mid], newOffset};
  fresh->items.assign(p->items.begin() + mid + 1, p->items.end());
  fresh->right = p->right;
  p->right = split.up.child;
  p->items.resize(mid);
  return split;
}

bool NtxIndex::remove(const NtxEntry& entry) {
  return waitingOutRebuilds([&] {
    WriteGuard g(*this);
    Path path;
    bool found = locate(entry, path);
    lastPath_.clear();
    if (found) removeAt(path);
    for (int depth = 0; depth < kMaxDepth; ++depth) {
      PageRef r = page(root_);
      if (!r->items.empty() || r->right == 0) break;
      uint32_t old = root_;
      root_ = r->right;
      release(old);
    }
    if (found) headerDirty_ = true;
    g.commit();
    return found;
  });
}

// The item leaves its page when its left subtree is empty; otherwise the
// largest entry of that subtree, taken out of its leaf, takes its place.
// Pages left empty on the way are then filled from a neighbour or merged.
void NtxIndex::removeAt(Path path) {
  const uint32_t offset = path.back().offset;
  const size_t i = size_t(path.back().slot / 2);
  const uint32_t left = dropEmptyChain(page(offset)->items[i].child);
  PageRef p = page(offset);
  if (left == 0) {
    p->items.erase(p->items.begin() + ptrdiff_t(i));
  } else {
    p->items[i].child = left;
    path.back().slot = int(2 * i);
    Item largest = takeLargest(left, path);
    PageRef w = page(offset);
    w->items[i].key = std::move(largest.key);
    w->items[i].recno = largest.recno;
  }
  markDirty(offset);
  for (size_t level = path.size() - 1; level > 0; --level) {
    if (page(path[level].offset)->items.empty()) fillEmpty(path[level - 1].offset, size_t(path[level - 1].slot / 2));
  }
}

uint32_t NtxIndex::dropEmptyChain(uint32_t offset) {
  for (int depth = 0; offset != 0 && page(offset)->items.empty(); ++depth) {
    if (depth > kMaxDepth) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
    uint32_t next = page(offset)->right;
    release(offset);
    offset = next;
  }
  return offset;
}

NtxIndex::Item NtxIndex::takeLargest(uint32_t offset, Path& path) {
  for (;;) {
    if (path.size() > size_t(kMaxDepth)) Fail(gen::kCorruption, "Corrupt index: tree too deep", path_);
    const uint32_t right = dropEmptyChain(page(offset)->right);
    PageRef p = page(offset);
    if (p->right != right) {
      p->right = right;
      markDirty(offset);
    }
    if (right == 0) break;
    path.push_back({offset, int(2 * p->items.size())});
    offset = right;
  }
  // A page reached past dropEmptyChain holds items.
  PageRef p = page(offset);
  path.push_back({offset, int(2 * p->items.size() - 1)});
  Item last = std::move(p->items.back());
  p->items.pop_back();
  p->right = last.child;
  markDirty(offset);
  last.child = 0;
  return last;
}

// Child `k` of the page at `parent` is empty: it takes the separator beside it
// and, when the neighbour on that side has room, merges into the neighbour;
// otherwise the neighbour's nearest item moves up in the separator's place.
void NtxIndex::fillEmpty(uint32_t parent, size_t k) {
  PageRef q = page(parent);
  const uint32_t emptied = q->child(k);
  const uint32_t below = dropEmptyChain(page(emptied)->right);
  markDirty(parent);
  if (q->items.empty()) {  // no neighbour: its only child takes its place
    q->right = below;
    release(emptied);
    return;
  }
  const bool fromLeft = k > 0;
  const size_t sepAt = fromLeft ? k - 1 : k;
  const uint32_t sibling = q->child(fromLeft ? k - 1 : k + 1);
  PageRef s = page(sibling);
  PageRef p = page(emptied);
  Item& sep = q->items[sepAt];
  markDirty(sibling);
  if (s->items.size() < size_t(maxKeys_)) {
    if (fromLeft) {
      s->items.push_back(Item{s->right, sep.recno, std::move(sep.key)});
      s->right = below;
    } else {
      s->items.insert(s->items.begin(), Item{below, sep.recno, std::move(sep.key)});
    }
    q->items.erase(q->items.begin() + ptrdiff_t(sepAt));
    if (fromLeft) (sepAt < q->items.size() ? q->items[sepAt].child : q->right) = sibling;
    release(emptied);
    return;
  }
  Item moved;
  if (fromLeft) {
    moved = std::move(s->items.back());
    s->items.pop_back();
    p->items.push_back(Item{s->right, sep.recno, std::move(sep.key)});
    p->right = below;
    s->right = moved.child;
  } else {
    moved = std::move(s->items.front());
    s->items.erase(s->items.begin());
    p->items.push_back(Item{below, sep.recno, std::move(sep.key)});
    p->right = moved.child;
  }
  sep.key = std::move(moved.key);
  sep.recno = moved.recno;
  markDirty(emptied);
}

double NtxIndex::position(const NtxEntry& entry) {
  return reading([&]() -> double {
    double low = 0, width = 1;
    uint32_t offset = root_;
    for (int depth = 0; offset != 0 && depth < kMaxDepth; ++depth) {
      PageRef p = page(offset);
      size_t i = std::partition_point(p->items.begin(), p->items.end(), [&](const Item& it) { return compare(it, entry) < 0; }) -
                 p->items.begin();
      double slots = double(p->items.size() + (p->leaf() ? 0 : 1));
      if (slots == 0) break;
      // A leaf's items spread over its whole share, so the first entry is at 0 and the last at 1.
      if (p->leaf()) return std::min(1.0, low + (slots > 1 ? width * std::min(double(i), slots - 1) / (slots - 1) : 0.0));
      if (i < p->items.size() && compare(p->items[i], entry) == 0) return std::min(1.0, low + width * double(i + 1) / slots);
      low += width * double(i) / slots;
      width /= slots;
      offset = p->child(i);
    }
    return low;
  });
}

std::optional<NtxEntry> NtxIndex::atPosition(double fraction) {
  return reading([&]() -> std::optional<NtxEntry> {
    fraction = std::clamp(fraction, 0.0, 1.0);
    uint32_t offset = root_;
    for (int depth = 0; offset != 0 && depth < kMaxDepth; ++depth) {
      PageRef p = page(offset);
      if (p->leaf()) {
        if (p->items.empty()) break;
        size_t i = size_t(std::lround(fraction * double(p->items.size() - 1)));
        return NtxEntry{p->items[i].key, p->items[i].recno};
      }
      double scaled = fraction * double(p->items.size() + 1);
      size_t i = std::min(size_t(scaled), p->items.size());
      fraction = scaled - double(i);
      offset = p->child(i);
    }
    return std::nullopt;
  });
}

}  // namespace rt::table
