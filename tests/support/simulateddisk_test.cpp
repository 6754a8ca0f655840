// The simulated disk keeps what a disk may keep at a power loss, and only
// that: every synced byte; of what was not synced none, a prefix of each
// file's writes, a random choice of its 4 KB pages, or each 4 KB page as of a
// moment of its own; a new or renamed name only once its folder was synced.

#include "tests/support/simulateddisk.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "runtime/os/file.h"
#include "runtime/os/filereplacer.h"
#include "tests/support/childprocess.h"

namespace rt::testing {
namespace {

constexpr size_t kPage = 4096;

std::string Pages(const std::string& letters) {
  std::string bytes;
  for (char c : letters) bytes.append(kPage, c);
  return bytes;
}

// One letter per `unit` bytes of `bytes` (4 KB by default; '?' for a unit of mixed bytes, '0' for zeros).
std::string LettersOf(const std::string& bytes, size_t unit = kPage) {
  std::string letters;
  for (size_t at = 0; at < bytes.size(); at += unit) {
    const std::string part = bytes.substr(at, unit);
    letters += part.find_first_not_of(part[0]) != std::string::npos ? '?' : part[0] == '\0' ? '0' : part[0];
  }
  return letters;
}

class SimulatedDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("simdisk-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // The folder's files (name and bytes) after `work` ran on a simulated disk
  // that then lost power as `loss` says; `work` may cut the power itself.
  std::map<std::string, std::string> afterPowerLoss(const std::function<void(SimulatedDisk&)>& work, PowerLoss loss,
                                                    unsigned seed) {
    const int code = ExitCodeInChild([&] {
      SimulatedDisk disk(folder_.string());
      work(disk);
      disk.cutNow(loss, seed);
    });
    EXPECT_EQ(kPowerLostExit, code);
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
  }

  // Writes `letters` (one per `unit` bytes) at `unit` * `at` of `name`, as one write.
  void writeLetters(const std::string& name, const std::string& letters, size_t at, size_t unit = kPage) {
    std::string bytes;
    for (char c : letters) bytes.append(unit, c);
    os::File file = os::File::Open(path(name), true);
    ASSERT_TRUE(file.valid());
    ASSERT_TRUE(file.writeAt(bytes.data(), bytes.size(), int64_t(at * unit)));
  }

  // Writes page i of `name` with letters[i], each page a write of its own; syncs after the first `synced`.
  void writePages(const std::string& name, const std::string& letters, size_t synced) {
    os::File file = os::File::Open(path(name), true);
    ASSERT_TRUE(file.valid());
    for (size_t i = 0; i < letters.size(); ++i) {
      ASSERT_TRUE(file.writeAt(std::string(kPage, letters[i]).data(), kPage, int64_t(i * kPage)));
      if (i + 1 == synced) {
        ASSERT_TRUE(file.sync());
      }
    }
  }

  std::filesystem::path folder_;
};

TEST_F(SimulatedDiskTest, EveryUnsyncedWriteIsLostAndEverySyncedOneKept) {
  put("f", Pages("aaaa"));
  const auto files = afterPowerLoss(
      [&](SimulatedDisk&) {
        writePages("f", "bcde", 2);
        os::File::Open(path("f"), true).truncate(kPage);
      },
      PowerLoss::kAllUnsynced, 1);
  EXPECT_EQ("bcaa", LettersOf(files.at("f")));
}

TEST_F(SimulatedDiskTest, APrefixOfEachFilesUnsyncedWritesIsKept) {
  std::set<size_t> keptCounts;
  for (unsigned seed = 0; seed < 20; ++seed) {
    put("f", Pages("aaaa"));
    put("g", Pages("aaaa"));
    const auto files = afterPowerLoss(
        [&](SimulatedDisk&) {
          writePages("f", "bcde", 0);
          writePages("g", "bcde", 0);
        },
        PowerLoss::kPrefix, seed);
    for (const char* name : {"f", "g"}) {
      const std::string letters = LettersOf(files.at(name));
      const size_t kept = letters.find('a') == std::string::npos ? 4 : letters.find('a');
      EXPECT_EQ(std::string("bcde").substr(0, kept) + std::string(4 - kept, 'a'), letters) << seed;
      keptCounts.insert(kept);
    }
  }
  EXPECT_GE(keptCounts.size(), 3u) << "prefixes of several lengths";
}

TEST_F(SimulatedDiskTest, ARandomChoiceOfUnsyncedPagesIsKept) {
  bool mixed = false, grown = false, notGrown = false;
  for (unsigned seed = 0; seed < 20; ++seed) {
    put("f", Pages("aaaa"));
    const auto files = afterPowerLoss([&](SimulatedDisk&) { writePages("f", "bbbbbb", 0); }, PowerLoss::kRandomPages, seed);
    const std::string letters = LettersOf(files.at("f"));
    // Each page whole, old or new; a page the file had not reached before reads new or as zeros.
    for (size_t i = 0; i < letters.size(); ++i) {
      EXPECT_TRUE(letters[i] == 'b' || letters[i] == (i < 4 ? 'a' : '0')) << seed << ", page " << i;
    }
    EXPECT_TRUE(letters.size() == 4 || letters.size() == 6) << seed;
    mixed |= letters.substr(0, 4).find('a') != std::string::npos && letters.substr(0, 4).find('b') != std::string::npos;
    grown |= letters.size() == 6;
    notGrown |= letters.size() == 4;
  }
  EXPECT_TRUE(mixed && grown && notGrown);
}

TEST_F(SimulatedDiskTest, TheCutBeforeASyncComesWithEverythingWrittenBeforeIt) {
  put("f", Pages("aaaa"));
  const auto files = afterPowerLoss(
      [&](SimulatedDisk& disk) {
        disk.cutBeforeSync(1, PowerLoss::kAllUnsynced, 1);
        writePages("f", "bc", 1);  // sync 0 after "b"
        writePages("f", "de", 2);  // "d" and "e" written, the power goes before sync 1
        ADD_FAILURE() << "the power stayed on past its sync";
      },
      PowerLoss::kAllUnsynced, 1);
  EXPECT_EQ("baaa", LettersOf(files.at("f")));
}

// Each page as it stood at a moment of its own since the last sync, the
// length at another: a later write kept while an earlier one is lost, the
// count's page without the record's, one page of a write across two; within
// a page, writes keep their order.
TEST_F(SimulatedDiskTest, EachPageIsKeptAsOfAMomentOfItsOwn) {
  struct Case {
    const char* what;
    const char* synced;  // one letter per page
    std::function<void()> writes;
    std::set<std::string> outcomes;  // every one possible, each seen
    size_t unit = kPage;
  };
  const std::vector<Case> cases = {
      {"record's page, then count's page", "aa",
       [this] {
         writeLetters("f", "r", 1);
         writeLetters("f", "c", 0);
       },
       {"aa", "ar", "ca", "cr"}},
      {"a record appended, then the count", "a",
       [this] {
         writeLetters("f", "r", 1);
         writeLetters("f", "c", 0);
       },
       {"a", "c", "a0", "ar", "c0", "cr"}},
      {"one write across two pages", "aa", [this] { writeLetters("f", "bb", 0); },
       {"aa", "ab", "ba", "bb"}},
      {"two writes within one page, half a page each", "a",
       [this] {
         writeLetters("f", "b", 0, kPage / 2);
         writeLetters("f", "c", 1, kPage / 2);
       },
       {"aa", "ba", "bc"},
       kPage / 2},
  };
  for (const Case& c : cases) {
    std::set<std::string> seen;
    for (unsigned seed = 0; seed < 60; ++seed) {
      put("f", Pages(c.synced));
      const auto files = afterPowerLoss([&](SimulatedDisk&) { c.writes(); }, PowerLoss::kPagesOutOfOrder, seed);
      seen.insert(LettersOf(files.at("f"), c.unit));
    }
    EXPECT_EQ(c.outcomes, seen) << c.what;
  }
}

// A replacement's file is synced and renamed, then its folder synced: a
// power loss before the folder's sync finds the old names.
TEST_F(SimulatedDiskTest, NewAndRenamedNamesLastOnlyOnceTheirFolderIsSynced) {
  put("old", "old");
  auto replaceBoth = [&] {
    ASSERT_FALSE(os::ReplaceWholeFile(path("old"), "replaced"));
    ASSERT_FALSE(os::WriteNewFile(path("new"), "made"));
  };
  const auto names = [](const std::map<std::string, std::string>& files) {
    std::string all;
    for (const auto& [name, bytes] : files) all += name + "=" + bytes + " ";
    return all;
  };
  const auto reset = [&] {
    put("old", "old");
    std::filesystem::remove(path("new"));
  };
  for (PowerLoss loss : {PowerLoss::kAllUnsynced, PowerLoss::kPrefix, PowerLoss::kRandomPages, PowerLoss::kPagesOutOfOrder}) {
    reset();
    EXPECT_EQ("new=made old=replaced ", names(afterPowerLoss([&](SimulatedDisk&) { replaceBoth(); }, loss, 3)));
    reset();
    EXPECT_EQ("old=old ", names(afterPowerLoss(
                              [&](SimulatedDisk& disk) {
                                os::SyncBatch batch;  // the files and the folder wait for its commit
                                replaceBoth();
                                disk.cutNow(loss, 3);
                              },
                              loss, 3)))
        << "nothing synced";
    reset();
    // Create, write, sync and rename reach the recorder; the folder's sync is the fifth change.
    EXPECT_EQ("old=old ", names(afterPowerLoss(
                              [&](SimulatedDisk& disk) {
                                disk.cutBefore(disk.changes() + 4, loss, 3);
                                replaceBoth();
                              },
                              loss, 3)))
        << "the file synced, its folder not";
  }
}

}  // namespace
}  // namespace rt::testing
