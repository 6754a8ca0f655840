/*
 * Checks where the runtime looks for its folders, how old DOS-style paths are mapped onto them,
 * and the version and error texts it shows. The fixture points the configuration folder and the
 * working directory into the test's own folder, so the defaults can be predicted. The path tests
 * first run with no settings file, then write one and expect the same calls to follow it.
 */
#include "runtime/os/places.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "runtime/os/errorcodes.h"
#include "runtime/os/files.h"
#include "runtime/os/programinfo.h"
#include "tempfolder.h"

namespace rt::os {
namespace {

class PlacesTest : public rt::testing::TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    savedXdg_ = xdg ? xdg : "";
    // The environment and the working directory belong to the whole process, so both are saved
    // here and put back in TearDown for the tests that follow.
    setenv("XDG_CONFIG_HOME", path("config").c_str(), 1);
    savedCwd_ = CurDir();
    makeFolder("data");
    ASSERT_EQ(chdir(path("data").c_str()), 0);
  }
  void TearDown() override {
    EXPECT_EQ(chdir(savedCwd_.c_str()), 0);
    // An empty saved value stands for a variable that was unset or empty; both end up unset.
    savedXdg_.empty() ? unsetenv("XDG_CONFIG_HOME") : setenv("XDG_CONFIG_HOME", savedXdg_.c_str(), 1);
    TempFolder::TearDown();
  }

 private:
  std::string savedXdg_, savedCwd_;
};

TEST_F(PlacesTest, FoldersHaveTheirLinuxPlaces) {
  EXPECT_EQ(ExeName().substr(ExeName().rfind('/') + 1), "test_os");
  EXPECT_EQ(ProgramFolder(), ExeName().substr(0, ExeName().rfind('/')));
  EXPECT_EQ(SystemFolder(), path("config") + "/varnholt");
  EXPECT_EQ(DataFolder(), path("data"));
  EXPECT_EQ(ReferenceFolder(), path("data"));  // nothing set: the data folder
}

TEST_F(PlacesTest, PathsUnderWorkV5AreReadInTheReferenceFolder) {
  struct Case {
    const char* given;
    std::string read;
  };
  // The prefix matches in any letter case and with either slash, but only from the root and as a
  // whole folder name, so v51 is left alone. What follows keeps its case while its backslashes
  // turn into slashes.
  const Case unset[] = {
      {"\\work\\v5\\INSTALL\\TACCs", path("data") + "/INSTALL/TACCs"},
      {"\\WORK\\V5\\SPCRef.dbs", path("data") + "/SPCRef.dbs"},
      {"/work/v5/SPCRef.dbs", path("data") + "/SPCRef.dbs"},
      {"\\work\\v51\\x.dbf", "\\work\\v51\\x.dbf"},  // another folder stays as it is
      {"work\\v5\\x.dbf", "work\\v5\\x.dbf"},       // not from the drive root
      {"STOCKS.DBF", "STOCKS.DBF"},
  };
  for (const Case& c : unset) EXPECT_EQ(ReferencePath(c.given), c.read) << c.given;

  // The value ends before the # remark, and its blanks and last slash are dropped. The lookups
  // above ran without this file, so the setting must be read anew.
  makeFile("config/varnholt/varnholt.conf", "reference_folder = /srv/reference/  # the v5 tables\n");
  EXPECT_EQ(ReferenceFolder(), "/srv/reference");
  EXPECT_EQ(ReferencePath("\\work\\v5\\INSTALL\\TACCs"), "/srv/reference/INSTALL/TACCs");
}

TEST_F(PlacesTest, PathsUnderCVornAreReadInTheVornFolder) {
  const char* home = std::getenv("HOME");
  const std::string vorn = std::string(home ? home : "") + "/vorn";
  const struct {
    const char* given;
    std::string read;
  } unset[] = {
      {"c:\\vorn\\", vorn + "/"},
      {"C:/VORN/LFRACE.DBF", vorn + "/LFRACE.DBF"},
      {"c:\\vorn", vorn},
      {"c:\\vorn2\\", "c:\\vorn2\\"},  // another folder stays as it is
      {"d:\\vorn\\", "d:\\vorn\\"},
      {"/home/agent/lfr/", "/home/agent/lfr/"},
  };
  for (const auto& c : unset) EXPECT_EQ(VornPath(c.given), c.read) << c.given;

  makeFile("config/varnholt/varnholt.conf", "vorn_folder = /srv/lfr/\n");
  EXPECT_EQ(VornFolder(), "/srv/lfr");
  // The folder has lost its own last slash, so the one from the given path yields /srv/lfr/ and
  // not a double slash.
  EXPECT_EQ(VornPath("c:\\vorn\\"), "/srv/lfr/");
}

TEST(ProgramInfoTest, VersionSystemAndApplicationType) {
  EXPECT_EQ(RuntimeVersion(), "1.76");
  EXPECT_FALSE(RuntimeBuild().empty());
  std::string text = RuntimeVersionText();
  EXPECT_EQ(text.substr(text.size() - 4), "1.76");  // what the version number is read from
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the text open.
  EXPECT_EQ(OperatingSystemText().rfind("Linux ", 0), 0u) << OperatingSystemText();
  EXPECT_EQ(AppType(), 3);
}

// The texts the error handler's box and the error log show after a code;
// the lock codes among them, as a table lock another holds (33) or the
// system refuses (167) shows them.
TEST(ProgramInfoTest, OsErrorCodesHaveTexts) {
  // The last row, a code without a text of its own, must give the general text and not an empty
  // one.
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {winerr::kDiskFull, "There is not enough space on the disk"},
      {winerr::kSharingViolation, "The process cannot access the file because it is being used by another process"},
      {winerr::kLockViolation,
       "The process cannot access the file because another process has locked a portion of the file"},
      {winerr::kLockFailed, "Unable to lock a region of a file"},
      {winerr::kFileNotFound, "The system cannot find the file specified"},
      {9999, "Unknown error"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosErrorMessage(c.code), c.text) << c.code;
}

}  // namespace
}  // namespace rt::os
