/*
 * Checks how lists of records become the text of a record file, and how that text reaches the
 * disk. The first tests call functions that touch no file: they clean and join fields, format
 * dates and derive backup names. The later ones write through MakeEDTFile in a data folder. It
 * returns an empty string on success and a message on failure, and the files are then read back to
 * see which content stands under which name.
 */
#include "client/recordfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/sets.h"
#include "tests/client/datafolder.h"

namespace client {
namespace {

using testing::DataFolder;

// Binary mode keeps CR LF pairs as they are on the disk. A file that cannot be opened reads as "",
// so a missing file fails the comparison instead of stopping the test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(RecordFileText, FieldsByKindJoinedByCommasEachLineEndingInCrLf) {
  // The middle record covers the other kinds: a date, two logicals, a negative number, an empty
  // value that leaves nothing between its commas, and 12.5 with two decimals, written as 12.50.
  const RecordList records = {
      {"DDET", "ACECC", 1, 2, "SNA1", 1500, 0, 0, 120},
      {"DHDR", rt::Date::fromYmd(2009, 1, 5), true, false, -40, rt::Value(), rt::Value::number(12.5, 2)},
      {"DFTR"},
  };
  EXPECT_EQ(RecordFileText(records),
            "DDET,ACECC,1,2,SNA1,1500,0,0,120\r\n"
            "DHDR,05/01/2009,Y,N,-40,,12.50\r\n"
            "DFTR\r\n");
  EXPECT_EQ(RecordFileText({}), "");
}

TEST(RecordFileText, FieldsAreCleanedOfCommasQuotesControlsAndTrailingBlanks) {
  using namespace std::string_literals;
  // Commas go without a blank in their place and double quotes become single ones. Each control
  // character becomes one blank, so CR LF gives two, and blanks at the end are cut last:
  // "Name\r\n" ends as "Name".
  const struct {
    std::string raw;
    std::string clean;
  } cases[] = {
      {"Smith, Jones \"Trading\"", "Smith Jones 'Trading'"},
      {"  left and right  ", "  left and right"},
      {"    ", ""},
      {",,", ""},
      // A line break or other control character would end or break the record.
      {"Smith\r\nJones\nLtd\rCo", "Smith  Jones Ltd Co"},
      {"a\tb\x1b[1mc\x7f" "d"s + '\0' + "e\x01", "a b [1mc d e"},
      {"Name\r\n", "Name"},
      // Windows-1252 letters and signs above 0x7F are text.
      {"Pe\xF1" "a\x85\xA0\x80\xFF", "Pe\xF1" "a\x85\xA0\x80\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanRecordField(c.raw), c.clean) << c.raw;
  EXPECT_EQ(RecordFileText({{"DDET", "Smith\r\nJones"}, {"DFTR", 1}}), "DDET,Smith  Jones\r\nDFTR,1\r\n");
}

TEST(LongDate, FourDigitYearWhateverTheCenturySetting) {
  // Set returns the earlier setting. Putting it back below also returns the value then in force,
  // which shows that LongDate left it false.
  const rt::Value before = rt::Set(rt::set::kCentury, false);
  EXPECT_EQ(LongDate(rt::Date::fromYmd(2009, 1, 5)), "05/01/2009");
  EXPECT_FALSE(rt::Set(rt::set::kCentury, before).logical());
  EXPECT_EQ(LongDate(rt::Date()), "");
}

TEST(BackupName, FirstDotThenItsNextCharacterThenTwoDigits) {
  EXPECT_EQ(BackupName("/d/A1234567.ADT", 1), "/d/A1234567.A01");
  EXPECT_EQ(BackupName("/d/F1234567.ERG", 12), "/d/F1234567.E12");
  // The backslash ends the folder part as the slash does, so the dots of .local and my.data are
  // passed over.
  EXPECT_EQ(BackupName("/home/a/.local/my.data\\A1234567.ADT", 3), "/home/a/.local/my.data\\A1234567.A03")
      << "a dot in a folder name is not the file's";
}

class RecordFileWriting : public DataFolder {};

TEST_F(RecordFileWriting, EachWriteKeepsTheEarlierFileAsTheNextBackup) {
  const std::string file = path("A1234567.ADT");
  // ONE moves to A01 when TWO is written, and TWO to A02 when THREE is.
  for (const char* tag : {"ONE", "TWO", "THREE"}) ASSERT_EQ(MakeEDTFile(file, {{tag}}), "");
  EXPECT_EQ(ReadFile(file), "THREE\r\n");
  EXPECT_EQ(ReadFile(path("A1234567.A01")), "ONE\r\n");
  EXPECT_EQ(ReadFile(path("A1234567.A02")), "TWO\r\n");
  EXPECT_FALSE(exists("A1234567.A03"));
}

TEST_F(RecordFileWriting, AGapInTheBackupsIsFilledFirst) {
  const std::string file = path("A1234567.ADT");
  // Number 2 is the lowest free one, so the newest backup gets a lower number than an older one.
  std::ofstream(path("A1234567.A01")) << "1";
  std::ofstream(path("A1234567.A03")) << "3";
  std::ofstream(file) << "old";
  ASSERT_EQ(MakeEDTFile(file, {{"NEW"}}), "");
  EXPECT_EQ(ReadFile(path("A1234567.A02")), "old");
  EXPECT_EQ(ReadFile(path("A1234567.A03")), "3");
}

TEST_F(RecordFileWriting, WithAllNinetyNineBackupsTakenNothingIsOverwritten) {
  const std::string file = path("F1234567.ERG");
  // Numbers 1 to 98 are taken: the first write below still finds 99 free, the second finds none.
  for (int n = 1; n <= 98; ++n) std::ofstream(BackupName(file, n)) << n;
  std::ofstream(file) << "98th";
  ASSERT_EQ(MakeEDTFile(file, {{"99th"}}), "");
  EXPECT_EQ(ReadFile(path("F1234567.E99")), "98th");

  const std::string message = MakeEDTFile(file, {{"lost"}});
  EXPECT_NE(message.find("F1234567.E99"), std::string::npos) << message;
  EXPECT_EQ(ReadFile(file), "99th\r\n");
  EXPECT_EQ(ReadFile(path("F1234567.E99")), "98th");
}

TEST_F(RecordFileWriting, AFailedWriteIsReported) {
  const std::string message = MakeEDTFile(path("missing/A1234567.ADT"), {{"X"}});
  EXPECT_NE(message.find("Could not write A1234567.ADT"), std::string::npos) << message;
}

// A record file is never written where a symbolic link stands at its name:
// one to a file elsewhere is kept as the earlier file's backup, as whatever
// stood there is (renamed, its target untouched), and the new file made in
// its place; a dangling one is refused with its code (681) and the words the
// text files' box has for a link, its target not made.
TEST_F(RecordFileWriting, ASymbolicLinkAtTheNameIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  fs::create_directory(path("elsewhere"));
  std::ofstream(path("elsewhere/own.txt"), std::ios::binary) << "another user's own\r\n";
  fs::create_symlink(path("elsewhere/own.txt"), path("A1234567.ADT"));
  ASSERT_EQ(MakeEDTFile(path("A1234567.ADT"), {{"NEW"}}), "");
  EXPECT_EQ(ReadFile(path("A1234567.ADT")), "NEW\r\n");
  EXPECT_FALSE(fs::is_symlink(path("A1234567.ADT")));
  EXPECT_TRUE(fs::is_symlink(path("A1234567.A01")));
  EXPECT_EQ(ReadFile(path("elsewhere/own.txt")), "another user's own\r\n");

  fs::create_symlink(path("elsewhere/none.txt"), path("F1234567.ERG"));
  EXPECT_EQ(MakeEDTFile(path("F1234567.ERG"), {{"NEW"}}),
            "Could not write F1234567.ERG (error 681). F1234567.ERG is a symbolic link: the program writes no file "
            "through one.");
  EXPECT_TRUE(fs::is_symlink(path("F1234567.ERG")));
  // exists follows a link, so the target itself is asked about here.
  EXPECT_FALSE(fs::exists(path("elsewhere/none.txt")));
}

}  // namespace
}  // namespace client
