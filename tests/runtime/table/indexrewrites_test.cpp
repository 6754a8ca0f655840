// A shared open's cached tree against every way the index file can be
// rewritten under it: another runtime's rebuild in place and its write-backs
// (xbasestandin.h), which bring the header's counter, generation and root
// back to what the open cached, and an older copy of the file written back
// over it; also within one step of file times that move once a step, and
// while the other runtime has the file cut short for its rebuild. Also what
// this program writes into the header for that check, and its locks when a
// rebuild in place is refused one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/waitclock.h"
#include "runtime/table/littleendian.h"
#include "runtime/table/lockrange.h"
#include "runtime/table/ntxindex.h"
#include "runtime/table/recordcache.h"
#include "runtime/table/tablefault.h"
#include "tabletest.h"
#include "tests/support/await.h"
#include "tests/support/childprocess.h"
#include "tests/support/seams.h"
#include "xbasestandin.h"

namespace rt::table::test {
namespace {

constexpr uint32_t kKeys = 5000;  // about a hundred leaves of 10-byte keys
constexpr int kGenerationAt = 1008;

std::string Key(uint32_t n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%09u", n);
  return std::string(buf, 10);
}

class IndexRewritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("ntxrewrites-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "t.ntx").string();
  }
  void TearDown() override {
    os::ClearIoFaults();
    os::CoarsenFileTimesForTests(0);
    std::filesystem::remove_all(dir_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  static NtxMeta Meta() {
    NtxMeta meta;
    meta.keyText = "K";
    meta.keySize = 10;
    return meta;
  }
  // Keys Key(first), Key(first + 2) ... for records 1 to kKeys.
  static NtxIndex::KeyBuffer Keys(uint32_t first) {
    NtxIndex::KeyBuffer keys;
    for (uint32_t i = 0; i < kKeys; ++i) keys.add(Key(first + 2 * i), i + 1);
    return keys;
  }
  // The index of Keys(first) at `file`, made anew.
  static void Build(const std::string& file, uint32_t first) {
    NtxIndex::KeyBuffer keys = Keys(first);
    NtxIndex::Build(file, Meta(), keys, false);
  }
  static const unsigned char* Header(const std::string& bytes) {
    return reinterpret_cast<const unsigned char*>(bytes.data());
  }
  static uint16_t CounterOf(const std::string& file) { return U16(Header(ReadBytes(file)) + 2); }
  static uint32_t RootOf(const std::string& file) { return U32(Header(ReadBytes(file)) + 4); }
  static uint64_t GenerationOf(const std::string& file) { return U64(Header(ReadBytes(file)) + kGenerationAt); }
  // The keys from the first on, each page read as the walk needs it.
  static std::vector<std::string> Walked(NtxIndex& ix) {
    std::vector<std::string> keys;
    for (auto e = ix.first(); e; e = ix.next(*e)) keys.push_back(e->key);
    return keys;
  }
  static std::vector<std::string> KeysFrom(uint32_t first) {
    std::vector<std::string> keys;
    for (uint32_t i = 0; i < kKeys; ++i) keys.push_back(Key(first + 2 * i));
    return keys;
  }
  // How many of the keys from `first` on a seek does not find.
  static uint32_t MissedBySeek(NtxIndex& ix, uint32_t first) {
    uint32_t missed = 0;
    for (const std::string& key : KeysFrom(first)) {
      auto found = ix.seek(key);
      if (!found || found->key != key) ++missed;
    }
    return missed;
  }
  static std::optional<os::FileStamp> StampOf(const std::string& file) { return os::File::Open(file, false).stamp(); }
  // Adds `entry` through a copy of this program in another process.
  void insertElsewhere(const NtxEntry& entry) {
    ASSERT_EQ(0, rt::testing::ExitCodeInChild([&] { NtxIndex::Open(path_, false)->insert(entry); }));
  }

  std::filesystem::path dir_;
  std::string path_;
};

// Another runtime rebuilds, in place, an index it built: the header reads
// counter 1, generation 0 and the same root again, as this open cached it,
// over other keys.
TEST_F(IndexRewritesTest, TheirRebuildInPlaceIsSeenThoughTheHeaderReadsAsCached) {
  Build(path_, 0);  // as they build it: counter 1, generation 0
  auto ours = NtxIndex::Open(path_, false);
  ASSERT_EQ(KeysFrom(0), Walked(*ours));  // every page cached
  Build(path("rebuilt.ntx"), 1);  // the keys the table holds now, as many
  ASSERT_EQ(RootOf(path_), RootOf(path("rebuilt.ntx"))) << "the case needs the same root";
  const std::string image = ReadBytes(path("rebuilt.ntx"));
  ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::RebuildIndexInPlace(path_, image) ? 0 : 1; }));
  ASSERT_EQ(1, CounterOf(path_));
  ASSERT_EQ(0u, GenerationOf(path_));

  ours->recheck();  // as a lock taken does
  uint32_t missed = 0;
  for (const std::string& key : KeysFrom(1)) {
    auto found = ours->seek(key);
    if (!found || found->key != key) ++missed;
  }
  EXPECT_EQ(0u, missed) << "of " << kKeys << " keys, not found by seek";
  EXPECT_EQ(KeysFrom(1), Walked(*ours));
}

// The same rebuild within the reuse time, while the open reads its cached
// tree without the lock: a seek that needs a leaf it lacks takes the lock,
// and there the stamp shows that the cached pages above that leaf are not
// the file's. The new keys lie where the old tree would send the seek to
// another leaf.
TEST_F(IndexRewritesTest, TheirRebuildInPlaceIsSeenWhereAPageIsMissingWithinTheReuseTime) {
  Build(path("rebuilt.ntx"), kKeys + 1);
  const std::string image = ReadBytes(path("rebuilt.ntx"));
  bool reached = false;
  for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
    Build(path_, 0);
    auto ours = NtxIndex::Open(path_, false);
    ASSERT_TRUE(ours->seek(Key(0)));  // the pages above the first leaf, it and the leaves after it
    const auto cached = std::chrono::steady_clock::now();
    ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::RebuildIndexInPlace(path_, image) ? 0 : 1; }));
    auto found = ours->seek(Key(kKeys + 1));  // the old tree sends it to a leaf fifty pages on
    reached = std::chrono::steady_clock::now() - cached < RecordCache::kSharedReuse;
    ASSERT_TRUE(found);
    EXPECT_EQ(Key(kKeys + 1), found->key);
  }
  EXPECT_TRUE(reached) << "in none of five attempts did their rebuild land within the reuse time";
}

// Another runtime's 65,536 write-backs of one page bring the 16-bit counter
// round; it leaves the generation as this program wrote it, and the root.
TEST_F(IndexRewritesTest, TheirWriteBacksThatBringTheCounterRoundAreSeen) {
  Build(path_, 0);
  insertElsewhere({Key(1), kKeys + 1});  // the header holds a generation of ours
  auto ours = NtxIndex::Open(path_, false);
  ASSERT_EQ(kKeys + 1, Walked(*ours).size());
  const std::string before = ReadBytes(path_);
  const size_t at = before.find(Key(10));  // record 6's, in the first leaf
  ASSERT_NE(std::string::npos, at);
  const uint32_t offset = uint32_t(at / NtxIndex::kPageSize * NtxIndex::kPageSize);
  std::string page = before.substr(offset, NtxIndex::kPageSize);
  page.replace(at - offset, 10, Key(11));  // record 6's key changed, in its place in the order
  ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::WriteBackIndexPage(path_, offset, page, 65536) ? 0 : 1; }));
  const std::string after = ReadBytes(path_);
  ASSERT_EQ(0, before.compare(0, 8, after, 0, 8)) << "the case needs the counter come round and the same root";
  ASSERT_EQ(0, before.compare(kGenerationAt, 8, after, kGenerationAt, 8));

  ours->recheck();
  EXPECT_TRUE(ours->contains({Key(11), 6}));
  EXPECT_FALSE(ours->contains({Key(10), 6}));
  auto found = ours->seek(Key(11));
  ASSERT_TRUE(found);
  EXPECT_EQ(Key(11), found->key);
}

// An older copy of the index written back over it while this open has it,
// then one write-back of another copy of this program: the counter and the
// root are again those this open cached. Its next change goes into the
// file's tree, not over it.
TEST_F(IndexRewritesTest, AnOlderCopyWrittenBackInPlaceIsSeen) {
  Build(path_, 0);
  const std::string older = ReadBytes(path_);
  insertElsewhere({Key(1), kKeys + 1});
  auto ours = NtxIndex::Open(path_, false);
  ASSERT_EQ(kKeys + 1, Walked(*ours).size());
  const std::string cached = ReadBytes(path_);
  ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::WriteOver(path_, older) ? 0 : 1; }));
  insertElsewhere({Key(3), kKeys + 2});
  ASSERT_EQ(0, cached.compare(0, 8, ReadBytes(path_), 0, 8)) << "the case needs the cached counter and root";

  ours->recheck();
  EXPECT_FALSE(ours->contains({Key(1), kKeys + 1}));
  EXPECT_TRUE(ours->contains({Key(3), kKeys + 2}));
  ours->insert({Key(5), kKeys + 3});
  ours.reset();
  std::vector<std::string> expected = KeysFrom(0);
  expected.insert(expected.begin() + 2, Key(3));
  expected.insert(expected.begin() + 4, Key(5));
  EXPECT_EQ(expected, Walked(*NtxIndex::Open(path_, false)));
}

// Every write of the tree by this program gives the header a generation no
// other write gave the file, in its own history or in another that went on
// from an older copy: the same change made twice from one copy included, and
// made by two processes forked from this one.
TEST_F(IndexRewritesTest, EveryWriteOfTheTreeDrawsAGenerationNoOtherGaveTheFile) {
  Build(path_, 0);
  const std::string older = ReadBytes(path_);
  const struct {
    const char* what;
    std::function<void()> write;
  } cases[] = {
      {"a write-back of one page", [&] { NtxIndex::Open(path_, false)->insert({Key(1), kKeys + 1}); }},
      {"a write-back, journalled",
       [&] {
         auto ix = NtxIndex::Open(path_, true);
         for (uint32_t i = 0; i < 100; ++i) ix->insert({Key(2 * i + 1), kKeys + 1 + i});  // leaves split
       }},
      {"a rebuild in place",
       [&] {
         NtxIndex::KeyBuffer keys = Keys(1);
         NtxIndex::Build(path_, Meta(), keys, true);
       }},
      {"a write-back in a process forked from this one", [&] { insertElsewhere({Key(1), kKeys + 1}); }},
  };
  std::set<uint64_t> seen{0};  // zero is what other runtimes' builds leave
  for (int history = 1; history <= 2; ++history) {
    for (const auto& c : cases) {
      WriteBytes(path_, older);
      c.write();
      EXPECT_TRUE(seen.insert(GenerationOf(path_)).second) << c.what << ", history " << history;
    }
  }
}

// A shared open that finds the tree it cached still current keeps every page
// it cached: once opened on a header this program wrote, after another open's
// write-back it read, and after its own write-back.
TEST_F(IndexRewritesTest, ASharedOpenKeepsItsPagesWhileTheTreeIsTheOneItCached) {
  enum class Then { kOpened, kAnotherOpenWrote, kItWrote };
  const struct {
    Then then;
    const char* what;
  } cases[] = {{Then::kOpened, "opened after a write-back"},
               {Then::kAnotherOpenWrote, "after another open's write-back"},
               {Then::kItWrote, "after its own write-back"}};
  for (const auto& c : cases) {
    Build(path_, 0);
    // As built, its generation is zero: a stamp noted within a step of the
    // build would count as changed, and the pages cached under it go.
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return StampOf(path_)->settled; })) << c.what;
    if (c.then == Then::kOpened) insertElsewhere({Key(1), kKeys + 1});
    auto ix = NtxIndex::Open(path_, false);
    ASSERT_FALSE(Walked(*ix).empty());
    if (c.then == Then::kAnotherOpenWrote) {
      NtxIndex::Open(path_, false)->insert({Key(1), kKeys + 1});
      Walked(*ix);  // the tree read again, every page
    }
    if (c.then == Then::kItWrote) ix->insert({Key(1), kKeys + 1});
    ASSERT_NE(0u, GenerationOf(path_)) << c.what;
    const size_t cached = ix->cachedPages();
    ix->recheck();
    ASSERT_TRUE(ix->seek(Key(2 * kKeys - 2))) << c.what;
    EXPECT_EQ(cached, ix->cachedPages()) << c.what;
    ix.reset();
  }
}

// Another runtime rebuilds in place twice within one step of file times
// that move once a second: after the second the header and the stamp read as
// the open noted them after the first, over other keys. The stamp noted
// within the step counts as changed.
TEST_F(IndexRewritesTest, TwoRebuildsInPlaceWithinOneStepOfTheFileTimesAreSeen) {
  os::CoarsenFileTimesForTests(1'000'000'000);
  Build(path("first.ntx"), 1);
  Build(path("second.ntx"), kKeys + 1);  // as many keys: the same root, the same length
  const std::string first = ReadBytes(path("first.ntx")), second = ReadBytes(path("second.ntx"));
  bool reached = false;
  for (int attempt = 0; attempt < 5 && !reached; ++attempt) {
    Build(path_, 0);
    auto ours = NtxIndex::Open(path_, false);
    ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::RebuildIndexInPlace(path_, first) ? 0 : 1; }));
    ours->recheck();
    ASSERT_EQ(KeysFrom(1), Walked(*ours));  // the first rebuild's tree cached, its stamp noted
    const auto noted = StampOf(path_);
    ASSERT_EQ(0, ExitCodeOfChild([&] { return standin::RebuildIndexInPlace(path_, second) ? 0 : 1; }));
    reached = noted && noted == StampOf(path_);
    if (!reached) continue;  // the second second began between them
    ours->recheck();
    EXPECT_EQ(0u, MissedBySeek(*ours, kKeys + 1)) << "of " << kKeys << " keys, not found by seek";
    EXPECT_EQ(KeysFrom(kKeys + 1), Walked(*ours));
  }
  EXPECT_TRUE(reached) << "in none of five attempts did both rebuilds fall within one second";
}

// Another runtime's rebuild in place that sets the modification time back as
// it was: the header, the length and that time read as the open cached them,
// a step after the file's last change, and only the change time tells.
TEST_F(IndexRewritesTest, ARebuildThatSetsTheModificationTimeBackIsSeen) {
  Build(path("rebuilt.ntx"), 1);
  const std::string image = ReadBytes(path("rebuilt.ntx"));
  Build(path_, 0);
  ASSERT_TRUE(rt::testing::AwaitTrue([&] { return StampOf(path_)->settled; })) << "the stamp did not settle";
  auto ours = NtxIndex::Open(path_, false);
  ASSERT_EQ(KeysFrom(0), Walked(*ours));
  struct stat before {};
  ASSERT_EQ(0, ::stat(path_.c_str(), &before));
  ASSERT_EQ(0, ExitCodeOfChild([&] {
              const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
              return standin::RebuildIndexInPlace(path_, image) && ::utimensat(AT_FDCWD, path_.c_str(), times, 0) == 0
                         ? 0
                         : 1;
            }));
  ASSERT_EQ(StampOf(path_)->modifiedNs, int64_t(before.st_mtim.tv_sec) * 1'000'000'000 + before.st_mtim.tv_nsec);
  ASSERT_EQ(StampOf(path_)->size, int64_t(before.st_size));

  ours->recheck();
  EXPECT_EQ(0u, MissedBySeek(*ours, 1)) << "of " << kKeys << " keys, not found by seek";
}

// Another runtime rebuilds the index again and again, each time cutting the
// file to nothing before it asks for the index lock, and reading the table
// for a millisecond between rebuilds, and until one of our seeks has ended
// since the last: seeks of a shared open meanwhile wait for the rebuild and
// find every key. Each seek meets one cut at most, so that no machine's load
// can string rebuilds together past the patience a seek gives them (the
// next test's case).
TEST_F(IndexRewritesTest, SeeksWhileAnotherProgramRebuildsCuttingTheFileFirstFindTheirKeys) {
  Build(path_, 0);
  const std::string image = ReadBytes(path_), done = path("done");
  auto ours = NtxIndex::Open(path_, false);
  auto* seeksEnded = static_cast<std::atomic<uint32_t>*>(
      mmap(nullptr, sizeof(std::atomic<uint32_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(MAP_FAILED, static_cast<void*>(seeksEnded));
  new (seeksEnded) std::atomic<uint32_t>(0);
  constexpr int kRebuilds = 100;
  Child rebuilder([&] {
    for (int i = 0; i < kRebuilds; ++i) {
      if (!standin::RebuildIndexCuttingFirst(path_, image, std::chrono::microseconds(300))) return 1;
      const uint32_t ended = seeksEnded->load();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!rt::testing::AwaitTrue([&] { return seeksEnded->load() != ended; }, rt::testing::kPatience,
                                  std::chrono::milliseconds(1)))
        return 2;
    }
    WriteBytes(done, "");
    return 0;
  });
  uint32_t seeks = 0, missed = 0, failed = 0;
  std::string failure;
  const auto patience = std::chrono::steady_clock::now() + rt::testing::kPatience;
  for (; !std::filesystem::exists(done) && std::chrono::steady_clock::now() < patience; ++seeks) {
    const std::string key = Key(2 * (seeks * 37 % kKeys));
    ours->recheck();  // as a lock taken does: the header read under the lock
    try {
      auto found = ours->seek(key);
      if (!found || found->key != key) ++missed;
    } catch (const TableFault& fault) {
      ++failed;
      failure = fault.error->description;
    }
    seeksEnded->fetch_add(1);
  }
  EXPECT_EQ(0, rebuilder.exitCode()) << "1: a rebuild failed; 2: the seeks stopped";
  munmap(seeksEnded, sizeof(std::atomic<uint32_t>));
  EXPECT_EQ(0u, failed) << "of " << seeks << " seeks failed, the last with: " << failure;
  EXPECT_EQ(0u, missed) << "of " << seeks;
}

// An index left shorter than its header: a shared open reads it again after
// short waits, for 500 ms, then calls it corrupt and says another program
// may be rebuilding it; an exclusive open, which no other program shares,
// calls it corrupt at once. No other process: the simulated clock races none.
TEST_F(IndexRewritesTest, AnIndexLeftShorterThanItsHeaderIsCorruptAfterShortWaitsWhenShared) {
  Build(path_, 0);
  auto ours = NtxIndex::Open(path_, false);
  std::filesystem::resize_file(path_, 100);
  rt::testing::SimulatedWaitClock clock;
  const struct {
    const char* what;
    std::function<void()> read;
    std::chrono::milliseconds waited;
    const char* description;
  } cases[] = {
      {"a seek of a shared open",
       [&] {
         ours->recheck();
         ours->seek(Key(0));
       },
       std::chrono::milliseconds(500),
       "Corrupt index header: file too short; another program may be rebuilding it"},
      {"a shared open", [&] { NtxIndex::Open(path_, false); }, std::chrono::milliseconds(500),
       "Corrupt index header: file too short; another program may be rebuilding it"},
      {"an exclusive open", [&] { NtxIndex::Open(path_, true); }, std::chrono::milliseconds(0),
       "Corrupt index header: file too short"},
  };
  for (const auto& c : cases) {
    const auto began = waitclock::Now();
    try {
      c.read();
      ADD_FAILURE() << c.what << ": read a file shorter than its header";
    } catch (const TableFault& fault) {
      EXPECT_EQ(gen::kCorruption, fault.error->genCode) << c.what;
      EXPECT_EQ(c.description, fault.error->description) << c.what;
    }
    EXPECT_EQ(std::chrono::nanoseconds(c.waited).count(), (waitclock::Now() - began).count()) << c.what;
  }
}

// Another program rebuilds the index again and again, each time cutting
// the file for less than the patience a shared open gives it, and lets the
// file be whole only while it holds the index lock and a seek waits for it:
// the seek meets the file cut short at every turn. Its wait is bounded from
// the first meeting: it fails, saying another program may be rebuilding.
TEST_F(IndexRewritesTest, ASeekMeetingOneRebuildAfterAnotherWaitsOnlyItsPatience) {
  Build(path_, 0);
  const std::string image = ReadBytes(path_);
  auto ours = NtxIndex::Open(path_, false);
  const ino_t index = InodeOf(path_);
  ASSERT_EQ(0, ::truncate(path_.c_str(), 100));
  Child rebuilder([&] {
    const int fd = ::open(path_.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_whence = SEEK_SET;
    lock.l_start = kIndexLock;
    lock.l_len = 1;
    // Ten turns of 300 ms, as long as six patiences; then the index stays whole.
    for (int turn = 0; turn <= 10; ++turn) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      lock.l_type = F_WRLCK;
      if (fd < 0 || ::fcntl(fd, F_SETLKW, &lock) != 0 || ::pwrite(fd, image.data(), image.size(), 0) != ssize_t(image.size())) {
        return 1;
      }
      const bool met = turn < 10 && rt::testing::AwaitTrue([&] { return SomeoneWaitsForALockAt(index, kIndexLock); },
                                                           std::chrono::milliseconds(1000));
      if (met && ::ftruncate(fd, 100) != 0) return 2;
      lock.l_type = F_UNLCK;
      ::fcntl(fd, F_SETLK, &lock);
      if (!met) return 0;  // the seek ended, or the turns did
    }
    return 0;
  });
  ours->recheck();
  try {
    ours->seek(Key(0));
    ADD_FAILURE() << "the seek waited out every rebuild";
  } catch (const TableFault& fault) {
    EXPECT_EQ("Corrupt index header: file too short; another program may be rebuilding it", fault.error->description);
  }
  EXPECT_EQ(0, rebuilder.exitCode());
}

// A rebuild in place whose index lock, or whose writer lock after it, the
// system refuses fails with a lock error, the file as it was and neither
// lock held.
TEST_F(IndexRewritesTest, ARebuildInPlaceRefusedALockChangesNothingAndHoldsNothing) {
  Build(path_, 0);
  const std::string before = ReadBytes(path_);
  for (int refused : {0, 1}) {
    const char* which = refused == 0 ? "the index lock refused" : "the writer lock refused";
    NtxIndex::KeyBuffer keys = Keys(1);
    os::InjectIoFault(os::IoFault::FailedLock, ".ntx", refused);
    try {
      NtxIndex::Build(path_, Meta(), keys, true);
      ADD_FAILURE() << which << ": the rebuild went on";
    } catch (const TableFault& fault) {
      EXPECT_EQ(gen::kLock, fault.error->genCode) << which;
    }
    os::ClearIoFaults();
    EXPECT_EQ(before, ReadBytes(path_)) << which;
    os::File probe = os::File::Open(path_, true);
    EXPECT_TRUE(probe.tryLock(kIndexLock, 1, LockKind::Write)) << which;
    EXPECT_TRUE(probe.tryLock(kIndexWriterLock, 1, LockKind::Write)) << which;
  }
}

}  // namespace
}  // namespace rt::table::test
