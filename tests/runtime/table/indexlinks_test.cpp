// A symbolic link at an index's name, in a folder shared with other users:
// it may name any file of the user who builds. An index built or rebuilt
// as a whole is never written through it: the exclusive build replaces the
// link, the shared build (in place, under the file lock) refuses it. A
// table and index opened through links (a data folder of links) still read
// and are still kept.

#include <filesystem>
#include <string>

#include "runtime/os/errorcodes.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

namespace fs = std::filesystem;

// Another user's text of 4,000 bytes, which a build through the link would overwrite.
const std::string kOwnText = std::string(3999, 'o') + "\n";

class IndexLinksTest : public TableTest {
 protected:
  void SetUp() override {
    TableTest::SetUp();
    fs::create_directories(path("elsewhere"));
    WriteBytes(path("elsewhere/own.txt"), kOwnText);
  }
  // The table "t" of three names, in `folder`.
  void makeTable(const std::string& folder = "") {
    const std::string table = folder.empty() ? "t" : folder + "/t";
    create(table, {Field("NAME", "C", 10)});
    ASSERT_TRUE(DbUseArea(true, {}, path(table), {}, false, false));
    for (const char* name : {"carol", "alice", "bob"}) {
      ASSERT_TRUE(DbAppend());
      FieldPut(1, Value(name));
    }
    DbCloseArea();
  }
  // Puts a symbolic link at `name` to `target`.
  void link(const std::string& target, const std::string& name) {
    fs::create_symlink(path(target), path(name));
  }
  // What the engine told last: its OS code, its file and its text.
  std::string told() const {
    if (errors.empty()) return "nothing";
    return std::to_string(errors.back()->osCode) + " " + errors.back()->fileName + ": " + errors.back()->description;
  }
  // Whether t.ntx is still the link put there, its target as it was (or still missing).
  void expectTheLinkAndItsTargetAsTheyWere(const std::string& target) {
    EXPECT_TRUE(fs::is_symlink(path("t.ntx"))) << "the link was replaced";
    if (target == "elsewhere/own.txt") EXPECT_EQ(ReadBytes(path(target)), kOwnText) << "the link's target was written";
    if (target == "elsewhere/none.ntx") EXPECT_FALSE(fs::exists(path(target))) << "the link's target was made";
  }
  // Whether t.ntx is now an index of its own, the link's target as it was.
  void expectAnIndexInTheLinksPlace(const std::string& target) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("t.ntx")))) << "the link stayed";
    if (target == "elsewhere/own.txt") EXPECT_EQ(ReadBytes(path(target)), kOwnText) << "the link's target was written";
    if (target == "elsewhere/none.ntx") EXPECT_FALSE(fs::exists(path(target))) << "the link's target was made";
    DbGoTop();
    EXPECT_EQ(FieldGet(1).text(), "alice     ") << "the new index does not lead";
  }
  // Builds the index t.ntx on NAME with the table open shared or not; whether it was built.
  bool build(bool shared) {
    if (!DbUseArea(true, {}, path("t"), {}, shared, false)) return false;
    return DbCreateIndex(path("t"), "NAME");
  }
};

const char* const kTargets[] = {"elsewhere/own.txt", "elsewhere/none.ntx"};

TEST_F(IndexLinksTest, ABuildUnderTheFileLockRefusesALinkAtTheIndexNameAndWritesNothingThrough) {
  makeTable();
  for (const std::string target : kTargets) {
    SCOPED_TRACE(target);
    link(target, "t.ntx");
    errors.clear();
    EXPECT_FALSE(build(true));
    EXPECT_EQ(errors.size(), 1u) << told();
    if (!errors.empty()) {
      EXPECT_EQ(errors.back()->osCode, os::winerr::kStoppedOnSymlink) << told();
      EXPECT_EQ(errors.back()->fileName, path("t.ntx")) << told();
      EXPECT_NE(errors.back()->description.find("symbolic link"), std::string::npos) << told();
    }
    expectTheLinkAndItsTargetAsTheyWere(target);
    DbCloseAll();
    fs::remove(path("t.ntx"));
  }
}

TEST_F(IndexLinksTest, AnExclusiveBuildReplacesALinkAtTheIndexNameAndLeavesItsTarget) {
  makeTable();
  for (const std::string target : kTargets) {
    SCOPED_TRACE(target);
    link(target, "t.ntx");
    errors.clear();
    EXPECT_TRUE(build(false)) << told();
    expectAnIndexInTheLinksPlace(target);
    DbCloseAll();
    fs::remove(path("t.ntx"));
  }
}

// An index reached through a link that a writer left unsynced is rebuilt at
// the next open, as a whole: exclusive, into a file of its own in the link's
// place; shared, not at all (the open is refused, naming the link), and the
// index behind the link stays as the writer left it.
TEST_F(IndexLinksTest, AnIndexOpenedThroughALinkIsNeverRebuiltThroughIt) {
  makeTable("elsewhere");
  ASSERT_TRUE(DbUseArea(true, {}, path("elsewhere/t"), {}, false, false));
  ASSERT_TRUE(DbCreateIndex(path("elsewhere/t"), "NAME")) << told();
  DbCloseAll();
  std::string unsynced = ReadBytes(path("elsewhere/t.ntx"));
  unsynced[1021] = 1;  // marked unsynced, no writer left: the next open rebuilds it
  WriteBytes(path("elsewhere/t.ntx"), unsynced);
  link("elsewhere/t.dbf", "t.dbf");

  for (const bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    link("elsewhere/t.ntx", "t.ntx");
    errors.clear();
    ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, shared, false)) << told();
    const bool attached = OrdListAdd(path("t"));
    EXPECT_EQ(ReadBytes(path("elsewhere/t.ntx")), unsynced) << "the index behind the link was written";
    if (shared) {
      EXPECT_FALSE(attached);
      EXPECT_EQ(errors.empty() ? 0 : errors.back()->osCode, os::winerr::kStoppedOnSymlink) << told();
      EXPECT_TRUE(fs::is_symlink(path("t.ntx")));
    } else {
      EXPECT_TRUE(attached) << told();
      expectAnIndexInTheLinksPlace("elsewhere/t.ntx");
    }
    DbCloseAll();
    fs::remove(path("t.ntx"));
  }
}

// A data folder of links: the table and its index reached through links open
// shared, seek and keep the index behind the link as records are added; a
// rebuild of it as a whole (DbReindex) is refused.
TEST_F(IndexLinksTest, ATableAndIndexOpenedThroughLinksReadAndAreKept) {
  makeTable("elsewhere");
  ASSERT_TRUE(DbUseArea(true, {}, path("elsewhere/t"), {}, false, false));
  ASSERT_TRUE(DbCreateIndex(path("elsewhere/t"), "NAME")) << told();
  DbCloseAll();
  link("elsewhere/t.dbf", "t.dbf");
  link("elsewhere/t.ntx", "t.ntx");

  ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, true, false)) << told();
  ASSERT_TRUE(OrdListAdd(path("t"))) << told();
  EXPECT_TRUE(DbSeek(Value("bob")));
  EXPECT_EQ(RecNo(), 3);
  ASSERT_TRUE(DbAppend());
  FieldPut(1, Value("abel"));
  DbCommit();
  DbUnlock();
  const std::string kept = ReadBytes(path("elsewhere/t.ntx"));
  EXPECT_FALSE(DbReindex());
  EXPECT_EQ(errors.empty() ? 0 : errors.back()->osCode, os::winerr::kStoppedOnSymlink) << told();
  EXPECT_EQ(ReadBytes(path("elsewhere/t.ntx")), kept);
  DbCloseAll();
  EXPECT_TRUE(fs::is_symlink(path("t.ntx")));

  ASSERT_TRUE(DbUseArea(true, {}, path("elsewhere/t"), {}, true, true)) << told();
  ASSERT_TRUE(OrdListAdd(path("elsewhere/t"))) << told();
  DbGoTop();
  EXPECT_EQ(FieldGet(1).text(), "abel      ") << "the record added through the links is not in the index";
}

}  // namespace
}  // namespace rt::table::test
