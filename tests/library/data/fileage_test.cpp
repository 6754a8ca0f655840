// File ages and deletions.

#include "library/data/fileage.h"

#include <gtest/gtest.h>
#include <utime.h>

#include "runtime/core/array.h"
#include "runtime/os/files.h"
#include "tests/library/testfolder.h"

namespace {

using rt::Value;

class FileAgeTest : public ::testing::Test {
 protected:
  // A file of `size` bytes last written `stamp` seconds after the epoch.
  void Make(const std::string& name, size_t size, time_t stamp) {
    // Rewrites an existing file, so a test can change the size and stamp of the same name from
    // case to case.
    libtest::WriteAll(dir_ / name, std::string(size, 'x'));
    utimbuf times{stamp, stamp};
    ASSERT_EQ(utime((dir_ / name).c_str(), &times), 0);
  }
  libtest::TempFolder dir_{"fileage"};
};

constexpr time_t kDay = 1222819200;  // 01/10/2008 00:00 UTC

TEST_F(FileAgeTest, IsNewerWantsACopyLargerThan1024BytesAndNotOlder) {
  Make("table.dbf", 10, kDay);
  struct Case {
    size_t size;
    time_t stamp;
    bool newer;
    // True means that the index has to be made again. Both conditions must hold for false: 1024
    // bytes fail though written 60 seconds later, and 1025 bytes fail when written 60 seconds
    // earlier.
    const char* why;
  } cases[] = {{1024, kDay + 60, true, "1024 bytes is too small"},
               {1025, kDay + 60, false, "larger and later"},
               {1025, kDay, false, "the same stamp counts as current"},
               {1025, kDay - 60, true, "older"}};
  for (const Case& c : cases) {
    Make("table.ntx", c.size, c.stamp);
    EXPECT_EQ(IsNewer("table.dbf", "table.ntx"), c.newer) << c.why;
    // NewNTX takes both names without their extensions and must agree with IsNewer in each case.
    EXPECT_EQ(NewNTX("table", "table"), c.newer) << c.why;
  }
  EXPECT_TRUE(IsNewer("table.dbf", "missing.ntx"));
  EXPECT_TRUE(IsNewer("missing.dbf", "table.ntx"));
  EXPECT_TRUE(IsNewer("table.dbf", "*.*")) << "a pattern of several files";
}

TEST_F(FileAgeTest, NewerFileIsStrictlyLater) {
  Make("a.txt", 1, kDay);
  Make("b.txt", 1, kDay);
  // Equal stamps are not newer here; one second more is enough. A missing file or a pattern that
  // matches two gives false.
  EXPECT_FALSE(NewerFile("a.txt", "b.txt"));
  Make("a.txt", 1, kDay + 1);
  EXPECT_TRUE(NewerFile("a.txt", "b.txt"));
  EXPECT_FALSE(NewerFile("*.txt", "b.txt")) << "two files";
  EXPECT_FALSE(NewerFile("a.txt", "missing.txt"));
  // A missing file yields 12 blanks, a found one 17 characters: 8, a separator and 8.
  EXPECT_EQ(FileDateTime("missing.txt"), std::string(12, ' '));
  EXPECT_EQ(FileDateTime("a.txt").size(), 8u + 1u + 8u);
}

TEST_F(FileAgeTest, KillFilesByPatternInAFolderOrByName) {
  std::filesystem::create_directories(dir_ / "work");
  for (const char* name : {"work/a.tmp", "work/b.tmp", "work/keep.txt", "a.tmp", "b.tmp"}) Make(name, 1, kDay);
  // The blanks around the folder must be trimmed before it is joined to the pattern.
  KillFiles(Value("*.tmp"), Value("  " + (dir_ / "work").string() + "  "));
  EXPECT_FALSE(rt::File("work/a.tmp"));
  EXPECT_TRUE(rt::File("work/keep.txt"));
  EXPECT_TRUE(rt::File("a.tmp")) << "only in the folder given";
  Make("work/c.tmp", 1, kDay);
  // With a list the folder is not applied: a.tmp goes from the current folder, while work/c.tmp
  // stays.
  KillFiles(Value(rt::NewArray({Value("a.tmp"), Value("b.tmp")})), Value("work"));
  EXPECT_FALSE(rt::File("a.tmp"));
  EXPECT_FALSE(rt::File("b.tmp"));
  EXPECT_TRUE(rt::File("work/c.tmp")) << "names in a list are used as given";
  // DelDbf adds the extension itself and returns -1 on failure, 0 when the table is deleted.
  EXPECT_EQ(DelDbf("missing"), -1);
  Make("gone.dbf", 1, kDay);
  EXPECT_EQ(DelDbf("gone"), 0);
}

}  // namespace
