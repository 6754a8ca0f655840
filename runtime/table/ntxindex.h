#pragma once
// One index file in the NTX layout: 1024-byte pages, page 0 the header, a
// B-tree of items {left child, record number, key}. Entries are ordered by
// key bytes (reversed for a descending order) and then by record number, so
// equal keys keep record order. Pages are cached and the cache is dropped
// whenever the header's update counter moved; pages are read under a read
// lock and changed under a write lock on the index's lock byte.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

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

  // Keys handed to Build: `count` entries of keySize bytes followed by a
  // 4-byte record number, packed in `flat`.
  struct KeyBuffer {
    std::vector<char> flat;
    uint32_t count = 0;
  };

  // Writes a complete index file at `path` from `keys` (any order), through a
  // temporary file renamed into place; with `inPlace` an existing file is
  // rewritten under the write lock instead, so that other copies that have it
  // open see the new contents. Throws TableFault on a write failure.
  static void Build(const std::string& path, const NtxMeta& meta, KeyBuffer& keys, bool inPlace);
  // Opens an index file. `exclusive`: no other writer exists, so pages need no
  // locks and changed pages are written on flush(). Throws TableFault 32 on a
  // bad header.
  static std::unique_ptr<NtxIndex> Open(const std::string& path, bool exclusive);

  ~NtxIndex();
  NtxIndex(const NtxIndex&) = delete;
  NtxIndex& operator=(const NtxIndex&) = delete;

  const std::string& path() const { return path_; }
  const NtxMeta& meta() const { return meta_; }

  std::optional<NtxEntry> first();
  std::optional<NtxEntry> last();
  // The entry right after / before `from` in order (`from` need not exist).
  std::optional<NtxEntry> next(const NtxEntry& from);
  std::optional<NtxEntry> prev(const NtxEntry& from);
  // The first entry whose key, cut to the length of `prefix`, is not before `prefix`.
  std::optional<NtxEntry> seek(std::string_view prefix);
  // Adds an entry (for a unique index only when its key is not there yet).
  void insert(const NtxEntry& entry);
  // Removes the entry; false when it was not there.
  bool remove(const NtxEntry& entry);
  // Approximate relative position of `entry` in 0..1, and the entry near a relative position.
  double position(const NtxEntry& entry);
  std::optional<NtxEntry> atPosition(double fraction);
  // Writes the pages changed under an exclusive open.
  void flush();

 private:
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
  using Pred = std::function<bool(const Item&)>;
  class ReadGuard;
  class WriteGuard;

  static void ReplaceInPlace(int fd, const std::string& path, std::string& bytes);
  NtxIndex(int fd, std::string path, bool exclusive) : fd_(fd), path_(std::move(path)), exclusive_(exclusive) {}
  void readHeader();
  void sync();
  void writeBack();
  Page& page(uint32_t offset);
  void parsePage(const unsigned char* bytes, Page& out) const;
  static void serializePage(const Page& p, const NtxMeta& meta, int maxKeys, unsigned char* out);
  uint32_t allocate();
  void release(uint32_t offset);
  void releaseEmptySubtree(uint32_t offset);
  int compare(const Item& a, const NtxEntry& b) const;
  std::optional<NtxEntry> firstWhere(uint32_t offset, const Pred& pred, int depth);
  std::optional<NtxEntry> lastWhere(uint32_t offset, const Pred& pred, int depth);
  struct Split {
    Item up;
    uint32_t newRight;
  };
  std::optional<Split> insertInto(uint32_t offset, const NtxEntry& entry, int depth);
  bool removeFrom(uint32_t offset, const NtxEntry& entry, int depth);
  std::optional<Item> removeMax(uint32_t offset, int depth);

  int fd_;
  std::string path_;
  bool exclusive_;
  NtxMeta meta_;
  int maxKeys_ = 0;
  uint16_t counter_ = 0;    // update counter the cache belongs to
  uint32_t root_ = 0;
  uint32_t freeList_ = 0;   // first unused page, 0 when none
  uint32_t fileEnd_ = 0;    // offset where the next new page goes
  bool headerDirty_ = false;
  std::unordered_map<uint32_t, Page> cache_;
  std::unordered_set<uint32_t> dirty_;
};

}  // namespace rt::table
