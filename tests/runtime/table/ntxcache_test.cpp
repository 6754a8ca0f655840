// The index's page cache: bounded while an index far larger than it is walked,
// and never dropping a changed page before that page is written back.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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
    size_t mostCached = 0;  // pages cached after a step, at most
  };
  static Walked Walk(NtxIndex& ix) {
    Walked w;
    for (auto e = ix.first(); e; e = ix.next(*e)) {
      ++w.entries;
      w.mostCached = std::max(w.mostCached, ix.cachedPages());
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
    EXPECT_EQ(w.mostCached, NtxIndex::kCachedPageLimit) << "exclusive " << exclusive;
    // Random seeks and positions go through the same bound.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
      ASSERT_TRUE(ix->seek(Key(rng() % (2 * kEntries))));
      ASSERT_TRUE(ix->atPosition(double(rng() % 1000) / 1000));
      ASSERT_LE(ix->cachedPages(), NtxIndex::kCachedPageLimit);
    }
  }
}

// Under an exclusive open changed pages wait for flush(); walks between the
// inserts push every unchanged page out, and the changes must still all land.
TEST_F(NtxCacheTest, ChangedPagesStayUntilTheirWriteBack) {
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
    EXPECT_GT(ix->cachedPages(), NtxIndex::kCachedPageLimit) << "changed pages were dropped";
    ix->flush();
    EXPECT_LE(ix->cachedPages(), NtxIndex::kCachedPageLimit);
  }
  auto reopened = NtxIndex::Open(path_, false);
  for (size_t i = 0; i < added.size(); ++i) {
    ASSERT_TRUE(reopened->contains({Key(added[i]), kEntries + 1 + uint32_t(i)})) << "insert " << i;
  }
  const Walked w = Walk(*reopened);
  EXPECT_EQ(w.entries, kEntries + added.size());
  EXPECT_LE(w.mostCached, NtxIndex::kCachedPageLimit);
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

// A page handle pins its page: a change that drops a pinned page stops the
// program at once, instead of leaving the handle on freed memory.
TEST_F(NtxCacheTest, DroppingAPageStillHeldStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto ix = NtxIndex::Open(path_, true);
  EXPECT_DEATH(NtxIndexTestAccess::DropTheCacheWhileAPageIsHeld(*ix), "a page still in use was dropped");
}

}  // namespace
}  // namespace rt::table::test
