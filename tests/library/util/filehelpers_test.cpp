/*
 * Exercises the file helpers on real files in a temporary folder: copying, file facts, name
 * checks, name splitting and unused temporary names. The fixture replaces the prompts with ones
 * that record each notice, so a test can check both the result and what the user would have been
 * told. The helpers get bare names while the tests write through dir_, so both must lead to the
 * same folder.
 */
#include "library/util/filehelpers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "tests/library/testfolder.h"

namespace {

namespace fs = std::filesystem;
using libtest::ReadAll;
using libtest::WriteAll;
using rt::Value;

class FileHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetPrompts hands back the prompts that were in place. TearDown must restore them, because
    // the notify lambda holds a pointer to this fixture, which is gone after the test.
    previous_ = util::SetPrompts({
        .notify = [this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
          notices.push_back(lines);
          return 1;
        },
        .getName = [](const std::string&) { return std::string(); },
        .yesNo = [](const std::string&) { return false; },
    });
  }
  void TearDown() override {
    util::SetPrompts(previous_);
  }
  std::vector<std::vector<std::string>> notices;
  libtest::TempFolder dir_{"filehelpers"};
  util::Prompts previous_;
};

TEST_F(FileHelperTest, CopiesWholeFilesOfAnySize) {
  // 5000 comes after 8192 so that the last copy goes over a longer dst.bin; bytes left behind from
  // the old target would show.
  for (size_t size : {size_t(0), size_t(10), size_t(4096), size_t(8192), size_t(5000)}) {
    std::string bytes(size, 'a');
    // The pattern repeats every 26 bytes, which does not divide 4096, so a 4096-byte block lost or
    // written twice changes the contents.
    for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    WriteAll(dir_ / "src.bin", bytes);
    EXPECT_TRUE(kpFcopy("src.bin", "dst.bin")) << size;
    EXPECT_EQ(ReadAll(dir_ / "dst.bin"), bytes) << size;
  }
  EXPECT_TRUE(notices.empty());
}

TEST_F(FileHelperTest, AMissingSourceIsReportedAndMakesNoTarget) {
  EXPECT_FALSE(kpFcopy("missing.bin", "dst.bin"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], (std::vector<std::string>{"kpFcopy can`t open source file!", "DOS error 2"}));
  EXPECT_FALSE(fs::exists(dir_ / "dst.bin"));
}

TEST_F(FileHelperTest, RefusesToCopyAFileOntoItself) {
  WriteAll(dir_ / "data.txt", "precious");
  // The first attempt differs only in letter case, the second uses a hard link, another name for
  // the same file. Both must be refused before the target is emptied, or the source would lose its
  // own bytes.
  EXPECT_FALSE(kpFcopy("data.txt", "DATA.TXT"));
  fs::create_hard_link(dir_ / "data.txt", dir_ / "link.txt");
  EXPECT_FALSE(kpFcopy("data.txt", "link.txt"));
  EXPECT_EQ(ReadAll(dir_ / "data.txt"), "precious");
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0][0], "kpFcopy can`t copy a file onto itself!");
}

TEST_F(FileHelperTest, AReadErrorIsNotTheEndOfTheFile) {
  // A folder opens but cannot be read: the copy must fail, not succeed empty.
  fs::create_directory(dir_ / "folder");
  WriteAll(dir_ / "dst.bin", "old");
  EXPECT_FALSE(kpFcopy("folder", "dst.bin"));
  // The old target survives the failed read, so it must not be emptied before the source has
  // proved readable.
  EXPECT_EQ(ReadAll(dir_ / "dst.bin"), "old");
  ASSERT_EQ(notices.size(), 1u);
}

TEST_F(FileHelperTest, FileInfo) {
  Value missing = kpFileInfo("none.txt", Value("a"));
  // A missing file still gives an array, holding 0, an empty date and an empty text, so a caller
  // can index it without a check.
  ASSERT_TRUE(missing.isArray());
  EXPECT_EQ(missing.array()->at(1), Value(0));
  EXPECT_TRUE(missing.array()->at(2).date().isEmpty());
  EXPECT_EQ(missing.array()->at(3), Value(""));
  WriteAll(dir_ / "five.txt", "12345");
  EXPECT_EQ(kpFileInfo("five.txt", Value("s")), Value(5));
  EXPECT_EQ(kpFileInfo("f*.txt", Value("D")), Value(rt::Date::today()));
  EXPECT_TRUE(kpFileInfo("five.txt", Value("X")).isNil());
}

TEST_F(FileHelperTest, GoodName) {
  // The dollar sign is refused in "NAME$.TXT" but accepted after the dot in "NAME.T$T". An empty
  // message means that no notice may appear, even for a refused name: the all-blank one fails
  // silently.
  struct Case {
    const char* name;
    Value lBlank, lUnder;
    bool good;
    const char* message;
  } cases[] = {
      {"DATA-01.DBF", {}, {}, true, ""},
      {"MY FILE", {}, {}, false, "Sorry, no blanks allowed"},
      {"MY FILE", Value(true), {}, true, ""},
      {"A_B", {}, Value(false), false, "Sorry, no underscores allowed"},
      {"NAME$.TXT", {}, {}, false, "Name contains an invalid character"},
      {"NAME.T$T", {}, {}, true, ""},
      {"   ", {}, {}, false, ""},
  };
  for (const Case& c : cases) {
    notices.clear();
    EXPECT_EQ(kpGoodname(c.name, {}, c.lBlank, {}, c.lUnder), c.good) << c.name;
    if (*c.message) {
      ASSERT_EQ(notices.size(), 1u) << c.name;
      EXPECT_EQ(notices[0][0], c.message);
    } else {
      EXPECT_TRUE(notices.empty()) << c.name;
    }
  }
  EXPECT_FALSE(kpGoodname("A B", {}, {}, {}, {}, Value(true)));
}

TEST_F(FileHelperTest, NamesAndPaths) {
  std::string name, ext = "kept";
  // The split is at the first dot, and the dot stays with the extension. A name without a dot
  // leaves ext as it was, which is why the next call still finds ".2008.TXT".
  kpNameExt("REPORT.2008.TXT", name, ext);
  EXPECT_EQ(name, "REPORT");
  EXPECT_EQ(ext, ".2008.TXT");
  kpNameExt("README", name, ext);
  EXPECT_EQ(name, "README");
  EXPECT_EQ(ext, ".2008.TXT");
  EXPECT_EQ(kpNameOnly("C:\\DATA\\A123.DBF"), "A123");
  EXPECT_EQ(kpNameOnly("/data/A123.DBF"), "A123");
  EXPECT_EQ(kpNameOnly("A123"), "A123");
  std::string path = "p", file = "f";
  kpPathname("C:\\DATA\\A123.DBF", path, file);
  EXPECT_EQ(path, "C:\\DATA\\");
  EXPECT_EQ(file, "A123.DBF");
  // Without a folder in the name, path keeps its earlier value.
  kpPathname("A123.DBF", path, file);
  EXPECT_EQ(path, "C:\\DATA\\");
  EXPECT_EQ(kpProgPath(), dir_.path().string() + "/");
}

TEST_F(FileHelperTest, TempName) {
  EXPECT_EQ(kpTempname(Value(".dbf")), "temp1.dbf");
  WriteAll(dir_ / "temp1.dbf", "");
  // The number rises until the name is free: with temp1.dbf on disk the answer is temp2.dbf, while
  // plain temp1 is still unused.
  EXPECT_EQ(kpTempname(Value(".dbf")), "temp2.dbf");
  EXPECT_EQ(kpTempname(), "temp1");
}

}  // namespace
