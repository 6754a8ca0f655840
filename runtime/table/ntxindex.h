#pragma once
// One index file in the NTX layout: 1024-byte pages, page 0 the header, a
// B-tree of items {left child, record number, key}. Entries are ordered by
// key bytes (reversed for a descending order). Equal keys this index files
// in record order, but other writers file them in any order (the order they
// were added), so walks follow the tree itself and an entry is looked for
// through every item of its key when the record-order descent misses it.
// Pages are cached and the cache is dropped whenever the header's update
// counter, its generation or the root moved, or the file's stamp
// (os::FileStamp: its modification and change times to the nanosecond and its
// length, noted under the lock as the tree was read or after this open's own
// write-back) is not the one noted: the 16-bit counter comes round again after
// 65,536 write-backs, other runtimes move only the counter and set it back to
// 1 as they rebuild in place, zeroing the generation, and an older copy of the
// file can be written back over it, so that the header alone can show the
// tree cached when the file holds another. Two writes within one step of the
// file's times (a clock tick before Linux 6.13) can leave one stamp, so a stamp
// noted within that step of the file's change time (not os::FileStamp::settled)
// counts as changed while the generation is zero, as other runtimes leave it;
// a generation of this program's is drawn anew by each of its writes, zeroed
// by another runtime's rebuild, and kept by its write-backs, which move the
// counter. A shared open that finds the file shorter than its header page
// (another runtime cuts an index to nothing before it takes the lock to
// rebuild it) lets go of the lock and tries again as soon as the file is whole,
// for half a second at most, before it calls the index corrupt. Between operations the cache keeps
// unchanged pages up to kCachedBytesLimit of memory, the least recently used
// going first, and every changed page until its write-back; while it has
// room, a page read brings the kReadAheadPages - 1 after it along. Pages are read under a read
// lock and changed under a write lock on the index's lock byte (lockrange.h).
// A shared open trusts its cached tree without the lock, as a table's reader
// trusts its records (recordcache.h), for RecordCache::kSharedReuse after it
// last found it current, while no open in this process wrote the file and
// until its work area takes or lets go of a lock or refreshes (recheck()).
//
// Header page (little-endian):
//   0 signature 6 (2)   2 update counter (2)   4 root page offset (4)
//   8 first free page offset, 0 when none (4)  12 item size = key size + 8 (2)
//   14 key size (2)     16 key decimals (2)    18 keys per page (2)
//   20 half of that (2) 22 key expression (256, NUL-terminated)
//   278 unique (1)      280 descending (1)     282 FOR condition (256)
//   538 tag (12)        1008 generation (8): drawn anew by each write-back and
//                       rebuild in place of this program, so that two histories
//                       of the file never share one; zero in files other
//                       runtimes built, which leave it as it is otherwise
//   1016 journal offset while journalled (4)
//   1020 state: 0 clean, 1 journalled, 2 stale
//   1021 unsynced: 1 while a writer may have writes not yet on the disk
// Other pages: item count n (2), then keys-per-page + 1 item offsets (2 each,
// in key order), then the items: child page offset (4), record number (4),
// key (key size). Item n's child is the page right of the last key. A free
// page is an empty page whose right child links the next free page. No page
// of the tree but an empty root holds no key: a reader that follows only the
// layout goes from leaf to leaf and takes the last one's keys as they stand.
//
// Changes reach the file journalled: the old images of every page rewritten
// go past the file's end, then state 1, the new pages, the new header with
// state 0, and the file is cut to its new length. Whoever next finds state 1
// puts the old pages back, so a writer killed at any point leaves the index as
// its last completed write-back left it (the system keeps every byte a killed
// process gave it).
// A power loss keeps only what was synced, and of the rest any part, so before
// an open's first write (and before its table's first write that changes a key
// of it) the byte at 1021 is set and synced, and the open holds
// kIndexWriterLock (read) until it closes; an open syncs its writes as it
// closes, and the last writer to close, with everything synced, takes the
// mark away. An open
// that finds the mark while no writer holds that lock finds what a power loss
// (or a killed writer) left: the index counts as stale and is rebuilt.
// State 2 marks an index that must be rebuilt before use: its table was
// rewritten under it (pack, zap), or an exclusive open's write-back failed
// while the table may already hold the records it was to index.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/core/waitclock.h"
#include "runtime/os/file.h"
#include "runtime/table/recordcache.h"

namespace rt::table {

struct NtxMeta {
  std::string keyText;   // key expression, at most 255 bytes
  std::string forText;   // FOR condition, empty when none
  std::string tag;       // at most 11 bytes
  int keySize = 0;       // 1 to 250
  int keyDecimals = 0;
  bool unique = false;
  bool descending = false;
};

struct NtxEntry {
  std::string key;  // exactly keySize bytes
  uint32_t recno = 0;
  bool operator==(const NtxEntry&) const = default;
};

class NtxIndex {
 public:
  static constexpr int kPageSize = 1024;
  // Memory the unchanged pages kept between operations hold at most (their
  // items, keys and cache entries): every page of an index of a million
  // 10-byte keys as appends in random key order leave it, its pages
  // two-thirds full (31,900 pages, about 46 MB), so that seeks over it read
  // no page twice; a shared open pays a lock and a header read besides for
  // every read of pages. Longer keys, or fuller pages, keep fewer pages.
  static constexpr size_t kCachedBytesLimit = size_t(56) << 20;
  // Pages read at once while the cache has room: a shared open's read costs
  // a lock, a header read and an unlock besides the read itself.
  static constexpr size_t kReadAheadPages = 16;

  // Keys handed to Build: `count` entries of keySize bytes followed by a
  // 4-byte record number, packed in `flat`.
  struct KeyBuffer {
    std::vector<char> flat;
    uint32_t count = 0;
    // Room for `keys` keys of `keySize` bytes.
    void reserve(uint32_t keys, int keySize);
    // Adds a key of keySize bytes and its record number.
    void add(std::string_view key, uint32_t recno);
  };

  // Writes a complete index file at `path` from `keys` (any order). When
  // `shared`, other copies may have it open: an index file there is rewritten
  // in place under the write lock, journalled, so that they see the new
  // contents. Otherwise the file is replaced through a temporary file renamed
  // into place, one pass over it, the old file whole until then. Either way
  // the new index is on the disk when Build returns (or, inside an
  // os::SyncBatch, on its commit). Throws TableFault on a write failure. A
  // symbolic link at `path` is never written through: replaced when not
  // `shared`, refused with a TableFault naming it (OS code 681) when shared.
  static void Build(const std::string& path, const NtxMeta& meta, KeyBuffer& keys, bool shared);
  // Opens an index file. `exclusive`: no other writer exists, so pages need no
  // locks and changed pages are written on flush(). Throws TableFault 32 on a
  // header without a sound key description; anything else wrong opens it stale().
  // A write-back a killed writer left half-done is undone first.
  static std::unique_ptr<NtxIndex> Open(const std::string& path, bool exclusive);

  ~NtxIndex();
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  const std::string& path() const { return path_; }
  const NtxMeta& meta() const { return meta_; }

  std::optional<NtxEntry> first();
  std::optional<NtxEntry> last();
  // The entry right after / before `from` in the tree. When `from` is not
  // there, the one after / before where record order would put it.
  std::optional<NtxEntry> next(const NtxEntry& from);
  std::optional<NtxEntry> prev(const NtxEntry& from);
  // The first entry whose key, cut to the length of `prefix`, is not before `prefix`.
  std::optional<NtxEntry> seek(std::string_view prefix);
  // True when exactly this entry is there.
  bool contains(const NtxEntry& entry);
  // Adds an entry (for a unique index only when its key is not there yet);
  // an entry already there is not added twice when its equal keys stand in
  // record order.
  void insert(const NtxEntry& entry);
  // Removes the entry; false when it was not there.
  bool remove(const NtxEntry& entry);
  // Approximate relative position of `entry` in 0..1, and the entry near a relative position.
  double position(const NtxEntry& entry);
  std::optional<NtxEntry> atPosition(double fraction);
  // Before this open's first write, and before a table write that changes
  // one of its keys while the change waits in an exclusive open's memory:
  // holds kIndexWriterLock and marks the file unsynced on the disk (see the
  // file comment), so that a power loss that keeps the record finds the index
  // to rebuild.
  void markUnsynced();
  // Writes the pages changed under an exclusive open, without waiting for the
  // disk. Throws TableFault when it fails. An open's writes, shared or
  // exclusive, wait for the disk until it closes: the unsynced mark its first
  // write set stands on the disk until then, so a power loss before leaves an
  // index that is rebuilt, and a commit costs the table's syncs alone.
  void flush();
  // Marks the index out of date with its table, on the disk, until it is
  // rebuilt. An exclusive open's write-back that fails marks it the same way,
  // until a later write-back succeeds.
  void markStale();
  // True when the index must be rebuilt before use: marked out of date, left
  // unsynced by a writer that is gone, or with a write-back that cannot be
  // undone or a damaged root page, as it was opened.
  bool stale() const { return stale_; }
  // Has the next operation of a shared open check the header under the lock
  // before it trusts the cached tree, however recently that was found
  // current: its work area took or let go of a lock, or refreshed.
  void recheck() { checked_ = {}; }
  // Pages held in memory now, changed ones included (for tests).
  size_t cachedPages() const { return cache_.size(); }
  // The memory the unchanged ones hold, which kCachedBytesLimit bounds (for tests).
  size_t cachedBytes() const { return lruBytes_; }

 private:
  friend struct NtxIndexTestAccess;  // tests: the pin check
  struct Item {
    uint32_t child = 0;
    uint32_t recno = 0;
    std::string key;
  };
  struct Page {
    std::vector<Item> items;
    uint32_t right = 0;  // child after the last item
    bool leaf() const { return right == 0 && (items.empty() || items[0].child == 0); }
    uint32_t child(size_t i) const { return i < items.size() ? items[i].child : right; }
  };
  // A cached page; `use` is its place in the recency list, lru_.end() while
  // it is changed and so must stay until its write-back.
  struct CachedPage {
    Page page;
    std::list<uint32_t>::iterator use;
    int pins = 0;  // PageRefs alive on it
    size_t memory = 0;  // MemoryOf(page) as it became unchanged, counted in lruBytes_
  };
  // A cached page, pinned while a handle to it lives: the cache neither drops
  // nor reuses a pinned page, so the page and references into it stay valid
  // as long as the handle does, across any number of other pages read.
  class PageRef {
   public:
    explicit PageRef(CachedPage& cached) : cached_(&cached) { ++cached_->pins; }
    PageRef(const PageRef& other) : cached_(other.cached_) { ++cached_->pins; }
    PageRef& operator=(const PageRef&) = delete;
    ~PageRef() { --cached_->pins; }
    Page* operator->() const { return &cached_->page; }
    Page& operator*() const { return cached_->page; }

   private:
    CachedPage* cached_;
  };
  using Cache = std::unordered_map<uint32_t, CachedPage>;
  struct PageWrite {
    uint32_t offset;
    const unsigned char* bytes;  // kPageSize bytes
  };
  using Pred = std::function<bool(const Item&)>;
  // A place in the tree, root first: per page a slot, 2j for child j and
  // 2j + 1 for item j.
  struct Step {
    uint32_t offset;
    int slot;
  };
  using Path = std::vector<Step>;
  class ReadGuard;
  class WriteGuard;

  static void ReplaceInPlace(os::File& file, const std::string& path, std::string& bytes);
  // Writes `pages` and then the header page, journalled, and cuts the file to
  // `newLength` (0: where the pages end), leaving the syncs to the caller.
  // A failure puts the old pages back and throws TableFault.
  static void WriteJournalled(os::File& file, const std::string& path, const std::vector<PageWrite>& pages,
                              const unsigned char* header, int64_t newLength);
  // When `header` (the page read, rewritten here) says journalled, puts the journal's pages back.
  static void RecoverIfInterrupted(os::File& file, const std::string& path, unsigned char* header);
  // Thrown by page() when an operation reading without the lock needs a page
  // the cache lacks and the tree has changed since it was cached.
  struct ViewMoved {};
  // Thrown when a shared open finds the file shorter than its header page:
  // another program is rebuilding it (it cuts the file first).
  struct CutShort {};
  NtxIndex(os::File file, std::string path, bool exclusive)
      : file_(std::move(file)),
        path_(std::move(path)),
        exclusive_(exclusive),
        freshness_(exclusive ? nullptr : WriteCounterOf(file_.descriptor())) {}
  // Runs a read operation under a ReadGuard, and once more under the lock when it met ViewMoved.
  template <class Body>
  auto reading(Body&& body);
  // Runs `operation` again, each time it met CutShort, once the file is
  // whole again; fails, saying another program may be rebuilding the index,
  // when it is not within kRebuildPatience of the first.
  template <class Operation>
  auto waitingOutRebuilds(Operation&& operation);
  // Waits until the file is no longer cut short; false when `deadline` came first.
  bool waitedWhileCutShort(waitclock::Clock::time_point deadline) const;
  // Whether the file of a shared open is shorter than its header; throwIfCutShort throws CutShort then.
  bool cutShort() const;
  void throwIfCutShort() const;
  // What Open reads: the header, and the tree's state as the last writer left it.
  void readOpened();
  // Takes the read lock for an operation that read the cache without it;
  // throws ViewMoved when the tree is no longer the one cached.
  void lockForMiss();
  void readHeader();
  void readHeaderPage(unsigned char* header);
  void recoverIfInterrupted(unsigned char* header);
  // Whether the header page `h`, read under the lock with the file's stamp
  // `now`, shows the tree the cache holds: the same counter, generation and
  // root, and the stamp noted as it was cached or as this open last wrote it
  // (another runtime's rewrite can bring the header's fields back, not the stamp).
  bool showsCachedTree(const unsigned char* h, const std::optional<os::FileStamp>& now) const;
  // Drops the cache when the header page `h`, or the file's stamp, shows
  // another writer's change, and notes the stamp the tree is read under.
  void refresh(const unsigned char* h);
  // Writes the changed pages and the header, without waiting for the disk.
  // False when nothing had changed. `lockedHeader`: the header page read
  // under the write lock held now, so that it need not be read again.
  bool writeBack(const unsigned char* lockedHeader = nullptr);
  // writeBack() for an exclusive open: when it fails, the file is marked for a
  // rebuild before the error goes on.
  bool writeBackOrMarkStale();
  // Flushes this open's writes to the disk, if it made any since the last sync.
  void sync();
  // Writes the header's state byte in place; false when that fails.
  bool writeState(unsigned char state);
  // The page at `offset`, read when it is not cached, pinned while the handle lives.
  PageRef page(uint32_t offset);
  // Caches the page read ahead at `offset` as the least recently used one,
  // unless it is cached already or is no sound page.
  void cacheReadAhead(uint32_t offset, const unsigned char* bytes);
  // The least recently used unchanged page's entry, moved to `offset` for
  // reuse. REQUIRES: that page is not pinned.
  Cache::iterator reuseLeastRecentlyUsed(uint32_t offset);
  // Caches `p` at `offset` as a changed page.
  void putDirty(uint32_t offset, Page p);
  // Keeps `offset` (cached) until the next write-back.
  void markDirty(uint32_t offset);
  // Puts the pages just written back among the unchanged ones.
  void markClean();
  // Puts `cached` (at `offset`) among the unchanged pages, as the most or the least recently used.
  void markUnchanged(CachedPage& cached, uint32_t offset, bool mostRecent);
  // The memory a cached page holds, its cache entry included.
  static size_t MemoryOf(const Page& p);
  // Drops the least recently used unchanged pages beyond kCachedBytesLimit,
  // as far as none of them is pinned.
  void trimCache();
  // REQUIRES: no page pinned.
  void clearCache();
  // Stops the program when a pinned page is about to be dropped: a handle
  // would be left on freed memory. One comparison per dropped page, so it
  // stands in every build, and the tests meet it wherever a change breaks the rule.
  static void RequireUnpinned(const CachedPage& cached);
  void parsePage(const unsigned char* bytes, Page& out) const;
  static void serializePage(const Page& p, const NtxMeta& meta, int maxKeys, unsigned char* out);
  uint32_t allocate();
  void release(uint32_t offset);
  int compare(const Item& a, const NtxEntry& b) const;
  int compareKey(const Item& a, const std::string& key) const;
  // The path to exactly `entry`; false when it is not there.
  bool locate(const NtxEntry& entry, Path& path);
  bool descendTo(const NtxEntry& entry, Path& path);
  bool searchEqualKeys(uint32_t offset, const NtxEntry& entry, Path& path);
  // Moves `path` to the item after (before) the one it ends at; a path of
  // just the root at slot -1 (past its last slot) starts at the first (last) item.
  std::optional<NtxEntry> walk(Path& path, bool forward);
  std::optional<NtxEntry> edge(bool first);
  std::optional<NtxEntry> neighbour(const NtxEntry& from, bool forward);
  std::optional<NtxEntry> firstWhere(uint32_t offset, const Pred& pred, int depth);
  std::optional<NtxEntry> lastWhere(uint32_t offset, const Pred& pred, int depth);
  struct Split {
    Item up;
    uint32_t newRight;
  };
  std::optional<Split> insertInto(uint32_t offset, const NtxEntry& entry, int depth);
  // Removes the item `path` ends at, leaving no page of the tree empty.
  void removeAt(Path path);
  // Releases the empty pages from `offset` down their right links; the first
  // page that holds items, 0 when none does.
  uint32_t dropEmptyChain(uint32_t offset);
  // Takes the largest entry out of the subtree at `offset`, extending `path` to its page.
  Item takeLargest(uint32_t offset, Path& path);
  // Refills or merges away the empty child `k` of the page at `parent`.
  void fillEmpty(uint32_t parent, size_t k);

  os::File file_;
  std::string path_;
  bool exclusive_;
  bool stale_ = false;
  bool markedUnsynced_ = false;  // holds kIndexWriterLock; the file's mark stands
  bool unsyncedWrites_ = false;  // written since the last sync
  bool outOfDate_ = false;  // marked by markStale(): every write-back keeps the mark
  NtxMeta meta_;
  int maxKeys_ = 0;
  uint16_t counter_ = 0;    // update counter the cache belongs to
  uint64_t generation_ = 0;  // and generation
  uint32_t root_ = 0;
  std::optional<os::FileStamp> stamp_;  // shared: the file's stamp as the cache was found current or last written
  uint32_t freeList_ = 0;   // first unused page, 0 when none
  uint32_t fileEnd_ = 0;    // offset where the next new page goes
  bool fileEndRead_ = true;  // fileEnd_ is current under the write lock held now (shared)
  bool headerDirty_ = false;
  Cache cache_;
  RecordCache freshness_;  // holds no records: the clock and the process's write counter of the file
  RecordCache::Stamp checked_;  // when the cached tree was last found current under the lock
  bool readLocked_ = false;  // the current operation holds the read lock
  bool unlocked_ = false;    // the current operation reads the cache without the lock
  std::list<uint32_t> lru_;  // unchanged cached pages, most recently used first
  size_t lruBytes_ = 0;      // their memory
  std::unordered_set<uint32_t> dirty_;
  // Where the last walk ended, so that the next step from there needs no search;
  // valid while the cache is (dropped with it and on every change).
  Path lastPath_;
  NtxEntry lastEntry_;
};

}  // namespace rt::table
