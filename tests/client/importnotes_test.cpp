/*
 * Checks what an import leaves in writing about stocks it did not update, and the limit it puts on
 * a carry. WarningLine lays one stock out as a fixed-width row, NotesBlock gathers such rows under
 * a dated heading for UpdNotes.TXT, and WriteNotUpdated writes the same kind of figures as
 * NotUpdated.csv. The first tests compare returned values alone; the fixtures add a data folder of
 * their own, where `boxes` records what the user is told and `answer` is the reply given. The last
 * test runs a whole spreadsheet import and looks for the row in both the box and the notes.
 */
#include "client/importnotes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "client/spreadsheetimport.h"
#include "library/util/textfiles.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/importfolder.h"
#include "tests/support/golden.h"

namespace client {
namespace {

// The result is the smallest of the carry, the catch left and a tenth of the ACE, and never below
// 0. The tenth is rounded to a whole number with halves going up: 25 gives 2.5 and so 3, 14 gives
// 1.4 and so 1, 4 gives 0.4 and so 0. A catch of 1200 against an ACE of 1000 leaves nothing to
// carry.
TEST(ImportCarry, HeldToTheCatchLeftAndATenthOfTheAce) {
  const struct {
    double ace, catchFigure, carry, expected;
  } cases[] = {{1000, 900, 500, 100}, {1000, 0, 500, 100}, {1000, 0, 80, 80}, {25, 0, 10, 3},
               {15, 0, 9, 2},         {14, 0, 9, 1},       {5, 0, 3, 1},       {4, 0, 3, 0},
               {1000, 1200, 50, 0},   {1000, 0, -5, 0},    {1000, 0, 0, 0},    {1000, 0, 150, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(ImportCarry(c.ace, c.catchFigure, c.carry), c.expected) << c.ace << " " << c.catchFigure << " " << c.carry;
}

TEST(WarningLine, StockThenThreeGroupedFiguresUnderTheHeading) {
  // The stock takes 10 places and each figure 12, a blank and 11 right-aligned places, so a row is
  // 10 + 3 * 12 = 46 long. The size check ties that to kWarningHeading: widening a column in one
  // and not the other would put the figures out from under their titles.
  const std::string line = WarningLine("SNA1      ", 12345, 1000, 0);
  EXPECT_EQ(line, "SNA1            12,345       1,000           0");
  EXPECT_EQ(line.size(), std::string(kWarningHeading).size());
}

// Ten digits, which the fields hold, do not fit 11 places once grouped: the
// places show "*", never the last digits ("999,999,999").
TEST(WarningLine, AFigureTooWideForItsPlacesFillsThemWithStars) {
  // Each figure tries one side of the limit: 9,999,999,999 needs 13 places, -999,999,999 needs 12
  // because the sign counts, and 999,999,999 fills the 11 exactly and is still shown.
  const std::string line = WarningLine("SNA1      ", 9999999999.0, -999999999, 999999999);
  EXPECT_EQ(line, "SNA1       *********** *********** 999,999,999");
  EXPECT_EQ(line.size(), std::string(kWarningHeading).size());
}

// A code an older run stored with a control byte reaches no box or note raw.
TEST(WarningLine, AControlByteInTheStockIsShownAsItsCode) {
  // The NUL is added as a char because a "\0" literal would end at once and add nothing. The 10
  // bytes of the stock grow to 16 when shown, as each control byte becomes four characters; the
  // first 15 are compared.
  EXPECT_EQ(WarningLine(std::string("B\x1BO1") + '\0' + "     ", 0, 250, 0).substr(0, 15), "B<1B>O1<00>    ");
}

const rt::Date kMade = rt::Date::fromYmd(2008, 12, 13);

// The second client has no rows, so its FIN must not appear at all. The source folder closes the
// heading line, and the column titles stand once above the client's rows.
TEST(NotesBlock, VornRunOfTwoClientsTheFirstWithAnUntouchedRecord) {
  const std::vector<NotUpdatedEntry> entries = {{"1234567", {WarningLine("SNA1      ", 12345, 1000, 0)}, ""},
                                                {"7654321", {}, ""}};
  EXPECT_EQ(NotesBlock(ImportKind::Vorn, "c:\\vorn\\", entries, kMade, "14:05:33"),
            "\r\n13/12/2008 14:05:33 Update data from Vorn: c:\\vorn\\\r\n"
            "Some items not updated for 1234567\r\n"
            "Stock              ACE       Catch       Carry\r\n"
            "SNA1            12,345       1,000           0\r\n"
            "\r\n");
}

// Lines of the run as a whole (damaged records of no known client) stand
// right after the heading, a block before the clients' blocks.
TEST(NotesBlock, TheRunsOwnLinesComeFirst) {
  // The fourth member holds lines about this client that are not stock rows. With no stock rows
  // beside them, the column titles are left out.
  const std::vector<NotUpdatedEntry> entries = {{"1234567", {}, "", {"LFRACE record 1: SNA1: why"}}};
  EXPECT_EQ(NotesBlock(ImportKind::Vorn, "vorn/", entries, kMade, "14:05:33", {"Damaged records", "record 9"}),
            "\r\n13/12/2008 14:05:33 Update data from Vorn: vorn/\r\n"
            "Damaged records\r\nrecord 9\r\n"
            "\r\nSome items not updated for 1234567\r\nLFRACE record 1: SNA1: why\r\n");
  // With no client to report, the run's own lines are still enough to fill a block.
  EXPECT_EQ(NotesBlock(ImportKind::Vorn, "vorn/", {}, kMade, "14:05:33", {"Damaged records", "record 9"}),
            "\r\n13/12/2008 14:05:33 Update data from Vorn: vorn/\r\nDamaged records\r\nrecord 9\r\n");
}

class UpdateNotes : public testing::DataFolder {};

// The three blocks go into one file, so the golden copy also fixes how a block joins the one
// before it. Vorn names one source for the whole run, while the other two kinds name a file for
// each client. The spreadsheet run puts the client without rows first, the others put it last.
TEST_F(UpdateNotes, RunsOfTheThreeImportsAppendedByteForByte) {
  const std::string untouched = WarningLine("TAR1      ", 0, 250, 0);
  const struct {
    ImportKind kind;
    std::string source;
    std::vector<NotUpdatedEntry> entries;
  } runs[] = {
      {ImportKind::Vorn, "/home/agent/vorn/", {{"1234567", {untouched}, ""}, {"7654321", {}, ""}}},
      {ImportKind::FishServe, "", {{"1234567", {untouched}, "/d/one.csv"}, {"7654321", {}, "/d/two.csv"}}},
      {ImportKind::Spreadsheet, "", {{"7654321", {}, "/d/sheet.csv"}, {"1234567", {untouched}, "/d/s2.csv"}}},
  };
  std::string file = path("UpdNotes.TXT");
  for (const auto& run : runs)
    ASSERT_TRUE(MyFileAppend(file, NotesBlock(run.kind, run.source, run.entries, kMade, "14:05:33")));
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_GOLDEN(bytes.str(), "client/UpdNotes.TXT");
}

TEST_F(UpdateNotes, NotUpdatedListWrittenByteForByte) {
  // The second stock holds a comma and quotes, which have a meaning of their own in a CSV, and its
  // carry is negative. The last figure is the TAC ACE, which the rows of UpdNotes.TXT do not have.
  ASSERT_TRUE(WriteNotUpdated({{"1234567", "SNA1      ", 12345, 1000, 0, 12000},
                               {"7654321", "TAR1, \"x\"", 0, 250, -40, 0}}));
  std::ifstream in(path("NotUpdated.csv"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_GOLDEN(bytes.str(), "client/NotUpdated.csv");
}

TEST_F(UpdateNotes, NotUpdatedListReplacesAnEarlierOneWithoutAQuestion) {
  {
    // The inner braces close the stream, so the earlier list is on disk before WriteNotUpdated
    // looks for it.
    std::ofstream earlier(path("notupdated.csv"), std::ios::binary);
    earlier << "an earlier run's list, longer than this one's\r\n";
  }
  ASSERT_TRUE(WriteNotUpdated({{"1234567", "SNA1", 5, 0, 0, 0}}));
  EXPECT_FALSE(exists("notupdated.csv")) << "the earlier list, found without regard to case, is gone";
  std::ifstream in(path("NotUpdated.csv"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "\"Things not updated\"\r\n\"\"\r\n\"FIN\",\"Stock\",\"ACE\",\"Catch\",\"Carry\",\"TAC ACE\"\r\n"
                         "\"1234567\",\"SNA1\",5,0,0,0\r\n");
  EXPECT_EQ(firstLines(), std::vector<std::string>{"Start Excel with NotUpdated.csv"}) << "only the offer to open it";
}

// A symbolic link at NotUpdated.csv is no earlier list to erase: the write
// refuses it with its box, the link stays, nothing reaches its target and a
// dangling link's target is not made.
TEST_F(UpdateNotes, NotUpdatedListRefusesASymbolicLinkAtItsName) {
  namespace fs = std::filesystem;
  const fs::path own = fs::path(path("elsewhere")) / "own.csv";
  fs::create_directory(path("elsewhere"));
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a dangling link" : "a link to a file elsewhere");
    // Removing a link takes away the link and not its target, so both names are cleared to give
    // each round a fresh start.
    fs::remove(path("NotUpdated.csv"));
    fs::remove(own);
    if (!dangling) std::ofstream(own, std::ios::binary) << "another user's own\r\n";
    fs::create_symlink(own, path("NotUpdated.csv"));
    boxes.clear();
    answer = 3;  // "Abort file write"
    EXPECT_FALSE(WriteNotUpdated({{"1234567", "SNA1", 5, 0, 0, 0}}));
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                         {"Error 681 opening NotUpdated.csv",
                          "NotUpdated.csv is a symbolic link: the program writes no file through one."}}));
    // is_symlink looks at the name itself and does not follow it, so it holds for the dangling
    // link too, where exists would say false.
    EXPECT_TRUE(fs::is_symlink(path("NotUpdated.csv"))) << "the link was erased or replaced";
    std::stringstream target;
    if (fs::exists(own)) target << std::ifstream(own, std::ios::binary).rdbuf();
    EXPECT_EQ(fs::exists(own), !dangling) << "the dangling link's target was made";
    EXPECT_EQ(target.str(), dangling ? "" : "another user's own\r\n");
  }
}

class ImportedNotes : public testing::ImportFolder {
 protected:
  // Sets the ACE of `stock` in the client's table.
  void storeAce(const std::string& fin, const std::string& stock, double ace) {
    // The table is opened unshared in an area of its own, and closed again at the end so that the
    // import finds it free.
    ASSERT_TRUE(rt::DbUseArea(true, {}, path("A" + fin), "FILL", false));
    // The loop has no body: it stops on the record wanted or at the end of the table, which the
    // next check reports. Stored codes are padded with blanks, hence the Trim.
    for (rt::DbGoTop(); !rt::Eof() && rt::Trim(rt::FieldGet(rt::FieldPos("STOCK")).textOr("")) != stock;) rt::DbSkip(1);
    ASSERT_FALSE(rt::Eof()) << stock;
    rt::FieldPut(rt::FieldPos("ACE"), rt::Value(ace));
    rt::DbCloseArea();
  }
};

// An untouched record's figure too wide for its places reaches the warning
// box and UpdNotes.TXT as "*", never as other digits.
TEST_F(ImportedNotes, AnUntouchedFigureTooWideForItsPlacesShowsAsStars) {
  storeClient("8765432", "Southern Quota Ltd");
  storeStocks("8765432", {{"SNA1", 100, 500, 0}, {"TAR1", 5, 0, 0}, {"HAK1", 0, 40, 0}});
  storeAce("8765432", "HAK1", 9999999999.0);
  // The sheet names SNA1 and TAR1 but not HAK1, which makes HAK1 the one untouched record.
  chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1,1000,300\r\nTAR1,10,0\r\n"))};
  SpreadsheetData();
  const std::string line = "HAK1       ***********          40           0";
  const std::vector<std::string> box = {"WARNING - Some items not updated for 8765432", kWarningHeading, line};
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), box), boxes.end()) << "the warning box";
  const std::string notes = read("UpdNotes.TXT");
  // The line breaks on both sides make sure the row stands as a whole line and not as part of a
  // longer one.
  EXPECT_NE(notes.find("\r\n" + line + "\r\n"), std::string::npos) << notes;
  // 999,999,999 is what 9,999,999,999 would look like with its front cut off.
  EXPECT_EQ(notes.find("999,999,999"), std::string::npos) << notes;
}

}  // namespace
}  // namespace client
