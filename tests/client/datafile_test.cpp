/*
 * Checks the data file made for one client, from its records to the bytes on disk. DataFileRecords
 * yields a header, one detail per stock and a footer of totals; CrcText joins them into the text
 * whose CRC goes into the key. WriteDataFile saves that text as ncd.txt and the records, with a
 * DKEY line added, as the data file, returning an empty string on success. The tests read both
 * files back and compare the key text recovered from the data file.
 */
#include "client/datafile.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "library/util/scrambler.h"
#include "runtime/core/crc32.h"
#include "tests/client/keyedfolder.h"
#include "tests/support/golden.h"

namespace client {
namespace {

using libtest::ReadAll;

const ClientName kClient{"1234567", "Northern, Catch \"Company\""};
const rt::Date kMade = rt::Date::fromYmd(2008, 12, 13);

std::vector<StockFigures> TwoStocks() {
  return {{"SNA1", 1500, 200, 0, 1500}, {"TAR1", 300, 350, -40, 280}};
}

using DataFile = testing::KeyedDataFolder;

TEST_F(DataFile, WrittenByteForByteWithTheKeyOverTheUncleanedRecords) {
  const RecordList records = DataFileRecords(kClient, TwoStocks(), kMade, "14:05:33");
  // Each field ends in CRLF and each record in a comma and a blank, with the name's own comma and
  // quotes left in. The footer holds the number of details, then the column sums: 1500 + 300 =
  // 1800, 200 + 350 = 550, 0 - 40 = -40, 1500 + 280 = 1780.
  const std::string crcText =
      "DHDR\r\nACECC\r\n1\r\n1234567\r\nNorthern, Catch \"Company\"\r\n13/12/2008\r\n14:05:33\r\n1.76\r\n"
      "30/09/2009\r\n, "
      "DDET\r\nACECC\r\n1\r\n1\r\nSNA1\r\n1500\r\n200\r\n0\r\n1500\r\n, "
      "DDET\r\nACECC\r\n1\r\n2\r\nTAR1\r\n300\r\n350\r\n-40\r\n280\r\n, "
      "DFTR\r\nACECC\r\n1\r\n2\r\n1800\r\n550\r\n-40\r\n1780\r\n, ";
  EXPECT_EQ(CrcText(records), crcText);

  const std::string file = path("A1234567.ADT");
  ASSERT_EQ(WriteDataFile(file, records, "secret  "), "");
  EXPECT_GOLDEN(ReadAll(file), "client/A1234567.ADT");
  EXPECT_EQ(ReadAll(path("ncd.txt")), crcText);
  // The key takes the password without its trailing blanks, the first three footer totals and the
  // CRC in decimal; the fourth total, 1780, is not part of it.
  EXPECT_EQ(KeyTextOf(file), "secret|1800|550|-40|" + std::to_string(rt::COM_CRC(crcText)));
}

TEST_F(DataFile, AnEmptyTableGivesHeaderFooterOfZerosAndKey) {
  const RecordList records = DataFileRecords(kClient, {}, kMade, "09:00:00");
  ASSERT_EQ(records.size(), 2u);
  const std::string file = path("A1234567.ADT");
  ASSERT_EQ(WriteDataFile(file, records, "pw"), "");
  const std::string text = ReadAll(file);
  // With no stocks the footer still carries its count and four totals as zeros, directly followed
  // by the key line.
  EXPECT_NE(text.find("\r\nDFTR,ACECC,1,0,0,0,0,0\r\nDKEY,ACECC,1,"), std::string::npos) << text;
  EXPECT_EQ(KeyTextOf(file), "pw|0|0|0|" + std::to_string(rt::COM_CRC(CrcText(records))));
}

TEST_F(DataFile, TrailingBlanksOfThePasswordDoNotCountLeadingOnesDo) {
  const RecordList records = DataFileRecords(kClient, TwoStocks(), kMade, "14:05:33");
  std::string error;
  EXPECT_EQ(Encode("pass ", records, error), Encode("pass", records, error));
  EXPECT_NE(Encode(" pass", records, error), Encode("pass", records, error));
  EXPECT_EQ(error, "");
  EXPECT_EQ(KeyText("pw", {{"DFTR", "ACECC", 1, 1, 1500, 200, 0, 1500}}, 4711), "pw|1500|200|0|4711");
}

// The data file keeps the program's Windows-1252 bytes of a client's name,
// written under a folder the program names in Windows-1252 too.
TEST_F(DataFile, AnAccentedClientNameKeepsItsWindows1252BytesInAnAccentedFolder) {
  std::filesystem::create_directories(path("A\xC3\xB1o"));
  // The literal is split after \xF1 because the next letter, a, is a hex digit and would be read
  // as part of the escape.
  const ClientName client{"1234567", "Pesquera Pe\xF1" "a Caf\xE9"};
  const RecordList records = DataFileRecords(client, TwoStocks(), kMade, "14:05:33");
  // The folder was created with the UTF-8 bytes C3 B1 but is named here with the single byte F1,
  // so the path must be converted before the file is opened.
  ASSERT_EQ(WriteDataFile(path("A\xF1o/A1234567.ADT"), records, "pw"), "");
  const std::string text = ReadAll(path("A\xC3\xB1o/A1234567.ADT"));
  EXPECT_NE(text.find(",Pesquera Pe\xF1" "a Caf\xE9,"), std::string::npos) << text;
}

TEST(Str2Hex, TwoUpperCaseDigitsPerByteAndBack) {
  // A is 41 and the blank 20; the byte 0F shows that a leading zero is kept.
  EXPECT_EQ(Str2Hex(std::string("A\x0f\xff ", 4)), "410FFF20");
  EXPECT_EQ(Hex2Str("410FFF20"), std::string("A\x0f\xff ", 4));
  EXPECT_EQ(Str2Hex(""), "");
}

TEST_F(DataFile, MakingTheFileTwiceKeepsTheFirstAsBackup) {
  const RecordList records = DataFileRecords(kClient, TwoStocks(), kMade, "14:05:33");
  const std::string file = path("A1234567.ADT");
  ASSERT_EQ(WriteDataFile(file, records, "one"), "");
  const std::string first = ReadAll(file);
  // Only the password differs, so the changed key alone makes the second file differ from the
  // first.
  ASSERT_EQ(WriteDataFile(file, records, "two"), "");
  EXPECT_EQ(ReadAll(path("A1234567.A01")), first);
  EXPECT_NE(ReadAll(file), first);
}

// ncd.txt, written anew with every data file, is never put where a symbolic
// link stands at its name, to a file elsewhere or dangling: the data file is
// not made, the message gives the link's code (681) and says the name is a
// link, as the text files' box does, and the link's target is untouched.
TEST_F(DataFile, ASymbolicLinkAtNcdTxtIsRefusedAndItsTargetKept) {
  namespace fs = std::filesystem;
  fs::create_directory(path("elsewhere"));
  libtest::WriteAll(path("elsewhere/own.txt"), "another user's own\r\n");
  const std::string file = path("A1234567.ADT");
  for (const char* target : {"elsewhere/own.txt", "elsewhere/none.txt"}) {
    SCOPED_TRACE(target);
    // Removes the link itself, not its target; without this the second round could not create its
    // own link.
    fs::remove(path("ncd.txt"));
    fs::create_symlink(path(target), path("ncd.txt"));
    EXPECT_EQ(WriteDataFile(file, DataFileRecords(kClient, TwoStocks(), kMade, "14:05:33"), "one"),
              "Could not write ncd.txt (error 681). ncd.txt is a symbolic link: the program writes no file through one.");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_symlink(path("ncd.txt")));
    EXPECT_EQ(ReadAll(path("elsewhere/own.txt")), "another user's own\r\n");
    // Writing through the dangling link would have created this file.
    EXPECT_FALSE(fs::exists(path("elsewhere/none.txt")));
  }
}

}  // namespace
}  // namespace client
