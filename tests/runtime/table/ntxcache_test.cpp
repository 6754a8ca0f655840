// The index's page cache: bounded while an index far larger than it is walked,
// and never dropping a changed page before that page is written back.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "runtime/table/ntxindex.h"
#include "runtime/table/recordcache.h"
#include "tests/support/childprocess.h"

namespace rt::table {

// What an entry point that dropped the cache while it held a page would do.
struct NtxIndexTestAccess {
  static void DropTheCacheWhileAPageIsHeld(NtxIndex& ix) {
    NtxIndex::PageRef root = ix.page(ix.root_);
    ix.clearCache();
  }
};

}  // namespace rt::table

namespace rt::table::test {
namespace {

constexpr uint32_t kEntries = 2000000;  // about 40,000 pages of 10-byte keys

std::string Key(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%09u", n);
  return std::string(buf, 10);
}

class NtxCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("ntxcache-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "big.ntx").string();
    NtxMeta meta;
    meta.keyText = "K";
    meta.keySize = 10;
    NtxIndex::KeyBuffer keys;
    for (uint32_t i = 0; i < kEntries; ++i) {  // even keys only, so that odd ones can go in between
      std::string key = Key(2 * i);
      keys.flat.insert(keys.flat.end(), key.begin(), key.end());
      const uint32_t recno = i + 1;
      for (int b = 0; b < 4; ++b) keys.flat.push_back(char(recno >> (8 * b)));
    }
    keys.count = kEntries;
    NtxIndex::Build(path_, meta, keys, false);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  struct Walked {
    uint32_t entries = 0;
    size_t mostCached = 0;  // memory of the pages cached after a step, at most
  };
  static Walked Walk(NtxIndex& ix) {
    Walked w;
    for (auto e = ix.first(); e; e = ix.next(*e)) {
      ++w.entries;
      w.mostCached = std::max(w.mostCached, ix.cachedBytes());
    }
    return w;
  }

  std::filesystem::path dir_;
  std::string path_;
};

TEST_F(NtxCacheTest, AWalkOverAnIndexFarLargerThanTheCacheKeepsItAtItsBound) {
  for (bool exclusive : {true, false}) {
    auto ix = NtxIndex::Open(path_, exclusive);
    const Walked w = Walk(*ix);
    EXPECT_EQ(w.entries, kEntries) << "exclusive " << exclusive;
    EXPECT_LE(w.mostCached, NtxIndex::kCachedBytesLimit) << "exclusive " << exclusive;
    EXPECT_GT(w.mostCached, NtxIndex::kCachedBytesLimit / 10 * 9) << "exclusive " << exclusive;
    // Random seeks and positions go through the same bound.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_TRUE(ix->seek(Key(rng() % (2 * kEntries))));
      ASSERT_TRUE(ix->atPosition(double(rng() % 1000) / 1000));
      ASSERT_LE(ix->cachedBytes(), NtxIndex::kCachedBytesLimit);
    }
  }
}

// The cache's bound is the memory it takes: random seeks over an index far
// larger than it grow the heap by no more than the bound, with short keys
// kept inside their strings and with longer ones that are not.
TEST_F(NtxCacheTest, RandomSeeksGrowTheHeapWithinTheBoundWhateverTheKeySize) {
  for (const int keySize : {10, 17}) {
    std::string file = path_;
    if (keySize != 10) {
      file = (dir_ / "long.ntx").string();
      NtxMeta meta;
      meta.keyText = "K";
      meta.keySize = keySize;
      NtxIndex::KeyBuffer keys;
      keys.reserve(kEntries, keySize);
      for (uint32_t i = 0; i < kEntries; ++i) keys.add(Key(2 * i) + std::string(size_t(keySize - 10), 'x'), i + 1);
      NtxIndex::Build(file, meta, keys, false);
    }
    const size_t before = mallinfo2().uordblks;
    auto ix = NtxIndex::Open(file, false);
    std::mt19937 rng(5);
    for (int i = 0; i < 300000; ++i) ASSERT_TRUE(ix->seek(Key(rng() % (2 * kEntries))));
    const size_t grown = mallinfo2().uordblks - before;
    EXPECT_LE(grown, NtxIndex::kCachedBytesLimit + (size_t(1) << 20)) << keySize << "-byte keys";
    EXPECT_GT(grown, NtxIndex::kCachedBytesLimit / 10 * 9) << keySize << "-byte keys";
  }
}

// Under an exclusive open changed pages wait for flush(); walks between the
// inserts push every unchanged page out, and the changes must still all land.
TEST_F(NtxCacheTest, ChangedPagesStayUntilTheirWriteBack) {
  const size_t pagesAtTheBound = [&] {
    auto probe = NtxIndex::Open(path_, true);
    Walk(*probe);
    return probe->cachedPages();
  }();
  std::mt19937 rng(11);
  std::vector<uint32_t> added;
  {
    auto ix = NtxIndex::Open(path_, true);
    for (int i = 0; i < 3000; ++i) {
      added.push_back(2 * (rng() % kEntries) + 1);
      ix->insert({Key(added.back()), kEntries + 1 + uint32_t(i)});
      if (i % 1000 == 999) {
        ASSERT_EQ(Walk(*ix).entries, kEntries + uint32_t(i + 1));
      }
    }
    EXPECT_GT(ix->cachedPages(), pagesAtTheBound + 2000) << "changed pages were dropped";
    ix->flush();
    EXPECT_LE(ix->cachedBytes(), NtxIndex::kCachedBytesLimit);
  }
  auto reopened = NtxIndex::Open(path_, false);
  for (size_t i = 0; i < added.size(); ++i) {
    ASSERT_TRUE(reopened->contains({Key(added[i]), kEntries + 1 + uint32_t(i)})) << "insert " << i;
  }
  const Walked w = Walk(*reopened);
  EXPECT_EQ(w.entries, kEntries + added.size());
  EXPECT_LE(w.mostCached, NtxIndex::kCachedBytesLimit);
}

// A shared open reads its cached tree without the lock for a while; another
// program's change shows where an operation needs a page it had not cached,
// and everywhere once that while is over.
TEST_F(NtxCacheTest, ASharedOpenSeesAnotherProgramsChangesThroughItsCachedTree) {
  auto ix = NtxIndex::Open(path_, false);
  ASSERT_TRUE(ix->seek(Key(0)));  // caches the way to the first leaf
  auto insertElsewhere = [&](const std::string& key, uint32_t recno) {
    ASSERT_EQ(0, rt::testing::ExitCodeInChild([&] { NtxIndex::Open(path_, false)->insert({key, recno}); }));
  };
  const std::string high = Key(2 * kEntries + 1), low = Key(1);
  insertElsewhere(high, kEntries + 1);
  auto found = ix->seek(high);  // its leaf was never cached
  ASSERT_TRUE(found);
  EXPECT_EQ(high, found->key);
  insertElsewhere(low, kEntries + 2);
  std::this_thread::sleep_for(RecordCache::kSharedReuse + std::chrono::milliseconds(20));
  found = ix->seek(low);  // its leaf is cached
  ASSERT_TRUE(found);
  EXPECT_EQ(low, found->key);
}

// Pages read ahead with the one an operation needed are cached like it:
// another program's change to one of them shows once the reuse time passed.
TEST_F(NtxCacheTest, ASharedOpenSeesAnotherProgramsChangeInAPageItReadAhead) {
  auto ix = NtxIndex::Open(path_, false);
  ASSERT_TRUE(ix->seek(Key(0)));  // the first leaf and the pages after it
  const size_t cached = ix->cachedPages();
  ASSERT_TRUE(ix->seek(Key(2 * 120)));
  ASSERT_EQ(cached, ix->cachedPages()) << "the third leaf (leaves hold 49 keys) was not read ahead";
  const std::string inThirdLeaf = Key(2 * 120 + 1);
  ASSERT_EQ(0, rt::testing::ExitCodeInChild([&] { NtxIndex::Open(path_, false)->insert({inThirdLeaf, kEntries + 1}); }));
  std::this_thread::sleep_for(RecordCache::kSharedReuse + std::chrono::milliseconds(20));
  auto found = ix->seek(inThirdLeaf);
  ASSERT_TRUE(found);
  EXPECT_EQ(inThirdLeaf, found->key);
  EXPECT_EQ(kEntries + 1, found->recno);
}

// Another open's write-backs bring the header's 16-bit update counter round to
// where this open last saw it: the generation beside it still shows the
// change, so the cached tree is not taken for the file's, nor written back
// over the other open's keys. A write-back of another runtime moves only the
// counter, and shows through it.
TEST(NtxChangeTest, ACachedTreeIsReadAgainWhenTheCounterCameRoundOrAloneMoved) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ntxchange-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "small.ntx").string();
  constexpr int kGenerationAt = 1008;
  struct Case {
    const char* what;
    int writeBacks;
    bool generationKept;  // as another runtime leaves it
  };
  for (const Case c : {Case{"65,536 write-backs", 65536, false}, Case{"another runtime's write-back", 1, true}}) {
    NtxMeta meta;
    meta.keyText = "K";
    meta.keySize = 10;
    NtxIndex::KeyBuffer keys;
    for (uint32_t i = 0; i < 10; ++i) keys.add(Key(10 * i), i + 1);
    NtxIndex::Build(path, meta, keys, false);
    auto reader = NtxIndex::Open(path, false);
    ASSERT_TRUE(reader->seek(Key(0)));  // the root, a leaf, is cached
    std::string generation(8, '\0');
    {
      std::ifstream in(path, std::ios::binary);
      in.seekg(kGenerationAt).read(generation.data(), 8);
    }
    auto writer = NtxIndex::Open(path, false);
    writer->insert({Key(1), 100});
    for (int i = 1; i < c.writeBacks; ++i) {
      if (i % 2) writer->insert({Key(3), 101});
      else ASSERT_TRUE(writer->remove({Key(3), 101}));
    }
    if (c.generationKept) {
      std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(kGenerationAt).write(generation.data(), 8);
    }
    auto found = reader->seek(Key(1));
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(Key(1), found->key) << c.what;
    reader->insert({Key(5), 102});
    reader.reset();
    writer.reset();
    auto reopened = NtxIndex::Open(path, false);
    EXPECT_TRUE(reopened->contains({Key(1), 100})) << c.what;
    EXPECT_EQ(c.writeBacks > 1, reopened->contains({Key(3), 101})) << c.what;
    EXPECT_TRUE(reopened->contains({Key(5), 102})) << c.what;
  }
  std::filesystem::remove_all(dir);
}

// A page handle pins its page: a change that drops a pinned page stops the
// program at once, instead of leaving the handle on freed memory.
TEST_F(NtxCacheTest, DroppingAPageStillHeldStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto ix = NtxIndex::Open(path_, true);
  EXPECT_DEATH(NtxIndexTestAccess::DropTheCacheWhileAPageIsHeld(*ix), "a page still in use was dropped");
}

}  // namespace
}  // namespace rt::table::test
