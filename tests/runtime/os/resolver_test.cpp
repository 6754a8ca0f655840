/*
 * Checks how names given by a program are matched to files on disk without regard to case, how
 * they are converted between Windows-1252 and UTF-8, and how wildcards match. The disk tests
 * create files in a fresh temporary folder, ask ResolvePath, File or Directory for a differently
 * written name and compare the answer with the name on disk. The conversion and wildcard tests are
 * plain tables that touch no files.
 */
#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/os/files.h"
#include "tempfolder.h"

namespace rt::os {
namespace {

using ResolverTest = rt::testing::TempFolder;

TEST_F(ResolverTest, FindsFilesAndFoldersWithoutRegardToCase) {
  makeFile("Data/Sub/ACECC.ntx");
  makeFile("dfLog.dbf");
  makeFile("UpdNotes.TXT");
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"Data/Sub/ACECC.ntx", "Data/Sub/ACECC.ntx"},  // exact
      {"DATA/sub/acecc.NTX", "Data/Sub/ACECC.ntx"},
      {"data\\SUB\\AceCC.ntx", "Data/Sub/ACECC.ntx"},  // "\" separates folders
      {"DFLOG.DBF", "dfLog.dbf"},
      {"updnotes.txt", "UpdNotes.TXT"},
      {"data/new.txt", "Data/new.txt"},  // a new file keeps its name, its folder is found
      {"DATA\\SUB\\", "Data/Sub/"},
      {"nofolder/x.txt", "nofolder/x.txt"},  // nothing to find: as given
      {"Data//sub/./ACECC.NTX", "Data/Sub/./ACECC.ntx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    EXPECT_EQ(ResolvePath(path(c.asked)), path(c.found));
  }
}

// The two names differ only in case, so this test needs a temporary folder on a case-sensitive
// file system.
TEST_F(ResolverTest, ExactNameWinsAndAmbiguousNamesStayAsGiven) {
  makeFile("a.txt", "lower");
  makeFile("A.TXT", "upper");
  EXPECT_EQ(ResolvePath(path("a.txt")), path("a.txt"));
  EXPECT_EQ(ResolvePath(path("A.TXT")), path("A.TXT"));
  EXPECT_EQ(ResolvePath(path("A.txt")), path("A.txt"));  // two candidates: none chosen
  EXPECT_FALSE(File(path("A.txt")));
}

TEST_F(ResolverTest, ProgramTextsAreWindows1252AndNamesOnDiskUtf8) {
  makeFile("\xC3\x84pfel.txt");  // "Äpfel.txt" in UTF-8
  // The first letter differs in case beyond ASCII: byte E4 must be read as Windows-1252 before it
  // can match the capital letter stored as C3 84.
  EXPECT_EQ(ResolvePath(path("\xE4PFEL.TXT")), path("\xC3\x84pfel.txt"));  // "äPFEL.TXT" in 1252
  ASSERT_EQ(Directory(path("*.txt"))->size(), 1u);
  // The answer goes back to the program in Windows-1252, so the two bytes C3 84 on disk become the
  // single byte C4.
  EXPECT_EQ(Directory(path("*.txt"))->at(1).array()->at(1).text(), "\xC4pfel.txt");
}

TEST(NameForms, ProgramNamesAndNativeNamesConvertBothWays) {
  struct Case {
    const char* program;  // Windows-1252
    const char* native;   // UTF-8
  };
  const Case cases[] = {
      {"C\xE9sar\\A\xF1o.ADT", "C\xC3\xA9sar/A\xC3\xB1o.ADT"},
      {"euro \x80.txt", "euro \xE2\x82\xAC.txt"},
      {"plain/name.dbf", "plain/name.dbf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(NativeForm(c.program), c.native);
  }
  EXPECT_EQ(ProgramForm("C\xC3\xA9sar/A\xC3\xB1o.ADT"), "C\xE9sar/A\xF1o.ADT");
  // The three bytes of one UTF-8 character give one question mark, not three.
  EXPECT_EQ(ProgramForm("\xE4\xB8\xAD.txt"), "?.txt") << "no Windows-1252 letter";
}

TEST_F(ResolverTest, RelativeNamesStartAtTheCurrentFolder) {
  makeFile("Reports/VHC.QVF");
  std::string saved = CurDir();
  // The current folder belongs to the whole process. The checks that follow use EXPECT, so a
  // failing one still reaches the chdir that restores it.
  ASSERT_EQ(chdir(root_.c_str()), 0);
  EXPECT_EQ(ResolvePath("reports\\vhc.qvf"), "Reports/VHC.QVF");
  EXPECT_TRUE(File("REPORTS/*.qvf"));
  // The temporary folder may be reached through a symbolic link, hence the comparison with its
  // canonical form.
  EXPECT_EQ(CurDir(), std::filesystem::canonical(root_).string());
  ASSERT_EQ(chdir(saved.c_str()), 0);
}

TEST(Wildcard, MatchesWithoutRegardToCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  // A question mark takes exactly one character, while "*.*" also accepts a name without a dot.
  // "*c" on "abcabc" must go on past the first "c", since stopping there would leave "abc" over.
  const Case cases[] = {
      {"*.dbf", "ACECC.DBF", true},  {"A*.DBF", "a123.dbf", true},
      {"A?.dbf", "A12.dbf", false},  {"A??.dbf", "A12.dbf", true},
      {"*.*", "noextension", true},  {"*", "x", true},
      {"temp?.dbf", "temp1.dbf", true}, {"*.ntx", "x.dbf", false},
      {"a*b*c", "aXbYc", true},      {"a*b*c", "aXbY", false},
      {"*c", "abcabc", true},        {"exact.txt", "EXACT.TXT", true},
      {"", "", true},                {"?", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.matches);
  }
}

}  // namespace
}  // namespace rt::os
