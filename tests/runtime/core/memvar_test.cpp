/*
 * Tests named memory variables: saving them to a file, restoring them and hiding publics behind
 * privates. The fixture gives each test a folder of its own and an error block that records each
 * error and answers false, so a failure shows as a false result plus an entry in errors. The file
 * tests mostly save a value, overwrite the variable and restore, so that only the file can explain
 * the value seen afterwards. The fixture does not remove the publics a test declares, so a wide
 * pattern such as "aSetup*" may also take in variables of other tests.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/memvar.h"
#include "runtime/core/numtext.h"
#include "tests/runtime/os/fulldisk.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

class Memvar : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so it needs a writable string and
    // cannot take a temporary's constant text.
    std::string pattern = (fs::temp_directory_path() / "memvar_test.XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    // Errors are recorded and answered with "give up".
    previous_ = ErrorBlock(NewBlock([this](ValueList& args) {
      errors.push_back(args[0].as<Error>());
      return Value(false);
    }));
  }
  void TearDown() override {
    // The block captures this fixture, so it must be out of use before the fixture is destroyed.
    ErrorBlock(previous_);
    fs::remove_all(dir_);
  }
  std::string file(const char* name) const { return (fs::path(dir_) / name).string(); }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void write(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // the call returns.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::vector<ErrorPtr> errors;

 private:
  std::string dir_;
  Value previous_;
};

// A value of every savable type, arrays nested.
Value everyType() {
  std::string allBytes;
  // The counter is an int because a byte could never reach 256 and the loop would not end. The
  // text covers the zero byte, line ends and everything above 127.
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  // The nested array must stay the eleventh element, as the round trip test reads it with at(11).
  return NewArray({Value(), Value(allBytes), Value(""), Value::number(12.5, 2), Value(-0.1),
                   Value::number(1e300, 0), Value(Date::fromYmd(2009, 9, 30)), Value(Date()),
                   Value(true), Value(false), NewArray({NewArray({}), NewArray({1, "x"})})});
}

TEST_F(Memvar, EveryTypeRoundTripsByteExact) {
  DeclarePublic("aSetupRound");
  MemvarPut("aSetupRound", everyType());
  DeclarePublic("aSetupText");
  MemvarPut("aSetupText", "kept");
  ASSERT_TRUE(SaveMemvars(file("VHC.QVF"), "aSetup*"));
  std::string first = read(file("VHC.QVF"));

  MemvarPut("aSetupRound", "overwritten");
  MemvarPut("aSetupText", 0);
  ASSERT_TRUE(RestoreMemvars(file("VHC.QVF")));
  EXPECT_EQ(MemvarGet("aSetupText"), Value("kept"));
  // Names are found in any letter case.
  Value back = MemvarGet("ASETUPROUND");
  ASSERT_TRUE(back.isArray());
  const Array& a = *back.array();
  Value expected = everyType();
  const Array& original = *expected.array();
  ASSERT_EQ(a.size(), original.size());
  for (size_t i = 1; i <= a.size(); ++i) {
    // The one array among the elements is taken apart after the loop.
    if (a.at(i).isArray()) continue;
    EXPECT_EQ(a.at(i), original.at(i)) << i;
    // Decimals are checked on their own because they decide how the number is shown, for example
    // 12.5 with two decimals as "12.50".
    if (a.at(i).isNumber()) {
      EXPECT_EQ(a.at(i).decimals(), original.at(i).decimals()) << i;
    }
  }
  const Array& nested = *a.at(11).array();
  EXPECT_TRUE(nested.at(1).array()->empty());
  EXPECT_EQ(nested.at(2).array()->at(2), Value("x"));
  // Saving what was restored gives the same file.
  ASSERT_TRUE(SaveMemvars(file("VHC.QVF"), "aSetup*"));
  // Equal bytes show that nothing the file records was lost or altered on the way, including
  // details the checks above do not look at.
  EXPECT_EQ(read(file("VHC.QVF")), first);
  EXPECT_TRUE(errors.empty());
}

// Numbers may carry more decimals than any text shows (a literal written
// with twelve); the file must still read back, with the text unchanged.
TEST_F(Memvar, NumbersWithDecimalsPastTheTextFormsRestore) {
  DeclarePublic("nManyPlaces");
  MemvarPut("nManyPlaces", Value::number(1.25, 12));
  ASSERT_TRUE(SaveMemvars(file("n.qvf"), "nManyPlaces"));
  MemvarPut("nManyPlaces", 0);
  ASSERT_TRUE(RestoreMemvars(file("n.qvf")));
  Value back = MemvarGet("nManyPlaces");
  ASSERT_TRUE(back.isNumber());
  EXPECT_EQ(back.num(), 1.25);
  // The text forms are compared and not the decimals themselves, so the file may bring back a
  // count other than 12 as long as the text stays the same.
  EXPECT_EQ(Str(back.numberParts()), Str(Number{1.25, 12}));
  EXPECT_TRUE(errors.empty());
}

TEST_F(Memvar, PatternChoosesAndRestoreAdds) {
  DeclarePublic("aSetupOne");
  DeclarePublic("aSetOther");
  DeclarePublic("bSetupNot");
  MemvarPut("aSetupOne", 1);
  ASSERT_TRUE(SaveMemvars(file("p.qvf"), "aSetup*"));
  std::string bytes = read(file("p.qvf"));
  EXPECT_NE(bytes.find("aSetupOne"), std::string::npos);
  EXPECT_EQ(bytes.find("aSetOther"), std::string::npos);
  EXPECT_EQ(bytes.find("bSetupNot"), std::string::npos);

  // A name that no longer exists comes back as a public; others stay as they are.
  MemvarPut("bSetupNot", "untouched");
  write(file("p2.qvf"), bytes);
  ASSERT_TRUE(RestoreMemvars(file("p2.qvf")));
  EXPECT_EQ(MemvarGet("bSetupNot"), Value("untouched"));
  EXPECT_EQ(MemvarGet("asetupone"), Value(1));

  // The pattern must cover the whole name, so "a*c" does not match "abcd". "*" may stand for
  // nothing, as in "ASETUP" against "asetup*", while "?" needs exactly one character. Letter case
  // is ignored.
  struct Case {
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {{"aSetupTrans", "aSetup*", true}, {"ASETUP", "asetup*", true}, {"aSetu", "aSetup*", false},
               {"ABCx", "ABC*", true},           {"anything", "*", true},       {"ab", "a?", true},
               {"abc", "a?", false},             {"abc", "*c", true},           {"abcd", "a*c", false}};
  for (const Case& c : cases) EXPECT_EQ(MemvarNameMatches(c.name, c.pattern), c.matches) << c.name;
}

TEST_F(Memvar, TruncatedOrDamagedFilesChangeNothing) {
  DeclarePublic("aSetupGuard");
  MemvarPut("aSetupGuard", everyType());
  DeclarePublic("aSetupSecond");
  MemvarPut("aSetupSecond", "second");
  ASSERT_TRUE(SaveMemvars(file("good.qvf"), "aSetup*"));
  std::string good = read(file("good.qvf"));
  // Both variables get a marker that differs from the file. A restore that applied the first
  // variable before it found damage in the second would show up in the last two checks.
  MemvarPut("aSetupGuard", "before");
  MemvarPut("aSetupSecond", "before");

  std::vector<std::string> bad;
  // Every shorter length is tried, from the empty file to the one that lacks only its last byte.
  for (size_t length = 0; length < good.size(); ++length) bad.push_back(good.substr(0, length));
  for (size_t at = 0; at < good.size(); at += 7) {
    std::string flipped = good;
    // One flipped bit is enough to spoil a file. In a letter of a name it changes only the case,
    // so the name would still be found, yet the file must be refused.
    flipped[at] ^= 0x20;
    bad.push_back(flipped);
  }
  bad.push_back(good + "x");
  for (const std::string& bytes : bad) {
    write(file("bad.qvf"), bytes);
    // Clearing in each round makes the size check mean exactly one error for each bad file.
    errors.clear();
    EXPECT_FALSE(RestoreMemvars(file("bad.qvf"))) << bytes.size();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]->genCode, gen::kCorruption);
    EXPECT_EQ(errors[0]->fileName, file("bad.qvf"));
    EXPECT_FALSE(errors[0]->description.empty());
  }
  EXPECT_EQ(MemvarGet("aSetupGuard"), Value("before"));
  EXPECT_EQ(MemvarGet("aSetupSecond"), Value("before"));
}

TEST_F(Memvar, FileErrorsAreRaisedAndCanBeRetried) {
  EXPECT_FALSE(RestoreMemvars(file("missing.qvf")));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->genCode, gen::kOpen);
  EXPECT_EQ(errors[0]->osCode, 2);
  EXPECT_TRUE(errors[0]->canRetry);

  // The first answer retries; the file is made in between, so the second try works.
  std::string missing = file("later.qvf");
  DeclarePublic("aSetupLater");
  ASSERT_TRUE(SaveMemvars(file("source.qvf"), "aSetupLater"));
  // This block replaces the recording one, creates the file and answers true. It can work only
  // once: copy_file throws if the target already exists, so a second question would fail the test.
  Value recorder = ErrorBlock(NewBlock([&](ValueList&) {
    fs::copy_file(file("source.qvf"), missing);
    return Value(true);
  }));
  EXPECT_TRUE(RestoreMemvars(missing));
  ErrorBlock(recorder);

  errors.clear();
  EXPECT_FALSE(SaveMemvars(file("no/such/folder/x.qvf")));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->genCode, gen::kCreate);
  // A missing folder is an error and is not created along the way.
  EXPECT_FALSE(fs::exists(file("no")));

  // A file with the read-only attribute is not replaced, and keeps it.
  errors.clear();
  write(file("ro.qvf"), "kept");
  // Replacing a file by rename would succeed here on the rights of the folder alone, so the file's
  // own mode has to be respected for the save to be refused.
  fs::permissions(file("ro.qvf"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_FALSE(SaveMemvars(file("ro.qvf")));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->genCode, gen::kCreate);
  EXPECT_EQ(errors[0]->osCode, 5);
  EXPECT_EQ(read(file("ro.qvf")), "kept");
  // Another file keeps the permissions it had.
  write(file("group.qvf"), "old");
  // Group write is the telling bit: a newly created file commonly loses it to the umask, so the
  // old mode has to be carried over to the replacement.
  fs::permissions(file("group.qvf"), fs::perms::owner_read | fs::perms::owner_write |
                                         fs::perms::group_read | fs::perms::group_write);
  ASSERT_TRUE(SaveMemvars(file("group.qvf")));
  EXPECT_EQ(fs::status(file("group.qvf")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::group_write);
}

TEST_F(Memvar, SaveReplacesTheFileWholeAndLeavesNoTemporary) {
  DeclarePublic("aSetupReplace");
  MemvarPut("aSetupReplace", std::string(10000, 'x'));
  ASSERT_TRUE(SaveMemvars(file("r.qvf"), "aSetupReplace"));
  MemvarPut("aSetupReplace", "short");
  // The second content is far shorter than the first. If the old file were written over in place,
  // thousands of x bytes would remain behind the new data and the restore below would refuse the
  // file.
  ASSERT_TRUE(SaveMemvars(file("r.qvf"), "aSetupReplace"));
  auto folder = fs::directory_iterator(fs::path(file("r.qvf")).parent_path());
  // The folder is new for this test, so a single entry means that only r.qvf is left.
  EXPECT_EQ(std::distance(fs::begin(folder), fs::end(folder)), 1);
  MemvarPut("aSetupReplace", 0);
  ASSERT_TRUE(RestoreMemvars(file("r.qvf")));
  EXPECT_EQ(MemvarGet("aSetupReplace"), Value("short"));
}

// A full disk gives the one code of every file replacement, 112, and the
// old file stays whole.
TEST_F(Memvar, SaveOnAFullDiskKeepsTheOldFile) {
  DeclarePublic("aSetupFull");
  std::string result = rt::testing::OnFullDisk(
      [](const std::string& folder) {
        MemvarPut("aSetupFull", "old");
        SaveMemvars(folder + "/full.qvf", "aSetupFull");
      },
      [this](const std::string& folder) {
        MemvarPut("aSetupFull", std::string(rt::testing::kMoreThanTheDiskHolds, 'n'));
        bool saved = SaveMemvars(folder + "/full.qvf", "aSetupFull");
        // With the variable set to 0, the text "old" in the result can come only from the file.
        MemvarPut("aSetupFull", 0);
        bool restored = RestoreMemvars(folder + "/full.qvf");
        // The first recorded error belongs to the save; an error from the restore would come after
        // it.
        std::string error = errors.empty() ? "no error"
                                           : std::to_string(errors[0]->genCode) + " " +
                                                 std::to_string(errors[0]->osCode);
        // Everything seen on the full disk goes back as one text, so a single comparison covers
        // the refusal, the codes, the old content and the files left in the folder.
        return std::string(saved ? "saved" : "refused") + "; " + error + "; " +
               (restored ? MemvarGet("aSetupFull").text() : "unreadable") + "; " +
               rt::testing::EntriesBesideFiller(folder);
      });
  EXPECT_EQ(result, "refused; " + std::to_string(gen::kWrite) + " 112; old; full.qvf");
}

TEST_F(Memvar, BlocksObjectsAndCyclesAreNotSaved) {
  DeclarePublic("aSetupBlock");
  MemvarPut("aSetupBlock", NewBlock([](ValueList&) { return Value(); }));
  DeclarePublic("aSetupHolder");
  MemvarPut("aSetupHolder", NewArray({NewBlock([](ValueList&) { return Value(); })}));
  ASSERT_TRUE(SaveMemvars(file("b.qvf"), "aSetupBlock"));
  ASSERT_TRUE(SaveMemvars(file("h.qvf"), "aSetupHolder"));
  MemvarPut("aSetupHolder", 0);
  ASSERT_TRUE(RestoreMemvars(file("h.qvf")));
  // The block inside the array comes back as nil in its old place, so the elements after such a
  // block would keep their numbers.
  EXPECT_TRUE(MemvarGet("aSetupHolder").array()->at(1).isNil());

  ArrayPtr cycle = NewArray({1});
  // The array now contains itself, so following its elements would never end. The save must notice
  // this, raise one error and leave no file.
  cycle->items.push_back(cycle);
  DeclarePublic("aSetupCycle");
  MemvarPut("aSetupCycle", cycle);
  errors.clear();
  EXPECT_FALSE(SaveMemvars(file("c.qvf"), "aSetupCycle"));
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(fs::exists(file("c.qvf")));
  // The public still refers to this array, so the loop is opened again; otherwise it would stay
  // reachable from the variable after the test.
  cycle->items.pop_back();
}

TEST_F(Memvar, PrivatesHidePublicsUntilTheirScopeEnds) {
  DeclarePublic("nShared");
  MemvarPut("nShared", 1);
  {
    PrivateScope outer;
    DeclarePrivate("nShared");
    // A new private is nil, unlike a new public, which starts as false. The public's 1 is hidden
    // and not changed.
    EXPECT_TRUE(MemvarGet("nShared").isNil());
    MemvarPut("nShared", 2);
    MemvarPut("cUndeclared", "private");  // assignment inside a scope makes a private
    {
      PrivateScope inner;
      DeclarePrivate("nShared");
      MemvarPut("nShared", 3);
      auto names = MemvarNames();
      // Three variables are called nShared at this point, one public and two private, but the name
      // is listed once.
      EXPECT_EQ(std::count(names.begin(), names.end(), "nShared"), 1);
    }
    EXPECT_EQ(MemvarGet("nShared"), Value(2));
    ReleasePrivates();
    // The private's value is gone but the public stays hidden until the scope itself ends, so this
    // reads nil and not 1.
    EXPECT_TRUE(MemvarGet("nShared").isNil());
  }
  EXPECT_EQ(MemvarGet("nShared"), Value(1));
  EXPECT_FALSE(IsMemvar("cUndeclared"));
  DeclarePublic("nShared");  // declaring again keeps the value
  EXPECT_EQ(MemvarGet("nShared"), Value(1));
  DeclarePublic("lFresh");
  EXPECT_EQ(MemvarGet("lFresh"), Value(false));
  EXPECT_EQ(MemExt(), ".QVF");
}

}  // namespace
}  // namespace rt
