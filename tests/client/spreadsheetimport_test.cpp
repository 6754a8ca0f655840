#include "client/spreadsheetimport.h"

#include <gtest/gtest.h>

#include "client/clientchoice.h"
#include "client/datafile.h"
#include "client/registrationfile.h"
#include "tests/client/importfolder.h"
#include "tests/support/commalocale.h"

namespace client {
namespace {

// A sheet as the import reads it: above its stock rows, then the stocks
// taken and the rows named.
struct ReadSheet : SpreadsheetSheet {
  std::vector<SpreadsheetStock> stocks;
  std::vector<std::string> excluded, notImported;
};

ReadSheet Read(const std::string& text, const CsvStop& stops = {}) {
  ReadSheet read;
  static_cast<SpreadsheetSheet&>(read) = ReadSpreadsheet(text);
  if (!read.stop.empty()) return read;
  SheetRowsLeft left;
  ReadSpreadsheetStocks(text, read, [&](const SpreadsheetStock& s) { read.stocks.push_back(s); }, left, stops);
  read.excluded = left.excluded.lines();
  read.notImported = left.notImported.lines();
  return read;
}

TEST(Spreadsheet, StockRowsTakenExcludedAndOfTheWrongLength) {
  const auto sheet = Read(
      "8412345,Northern Catch Company\r\n"
      "notes above the header\r\n"
      "Stock Code,ACE,Catch,Carry,TACCACE\r\n"
      "SNA 1,\"1,500\",200,20,1400\r\n"
      "TAR1,100,50\n"
      "GUR1,0,0,5,5\r\n"
      "BCO1,1,200,2,3,4,5\r\n"
      ",100,50\r\n"
      "end,1\r\n"
      "LIN1,100,50\r\n");
  ASSERT_TRUE(sheet.stop.empty());
  EXPECT_EQ(sheet.fin, "8412345");
  EXPECT_EQ(sheet.newClientName.text, "Northern Catch Company");
  ASSERT_EQ(sheet.stocks.size(), 2u);
  EXPECT_EQ(sheet.stocks[0].stock, "SNA1");
  EXPECT_EQ(sheet.stocks[0].ace, 1500);
  EXPECT_EQ(sheet.stocks[0].carry, 20);
  EXPECT_EQ(sheet.stocks[0].tacAce, 1400);
  EXPECT_EQ(sheet.stocks[1].stock, "TAR1");
  EXPECT_EQ(sheet.stocks[1].carry, 0);
  EXPECT_EQ(sheet.excluded,
            (std::vector<std::string>{"Line 6: GUR1,0,0,5,5", "Line 8: ,100,50",
                                      "Line 9: end,1 (fewer than 3 cells: the stock rows end here)",
                                      "Line 10: LIN1,100,50"}));
  EXPECT_EQ(sheet.notImported, (std::vector<std::string>{"Line 7: BCO1,1,200,2,3,4,5"}));
}

TEST(Spreadsheet, EachRowIsReadByItsOwnCells) {
  // A header of three cells, rows of five; a catch without ACE; LF line ends.
  const auto sheet = Read(
      "8412345,Northern Catch Company\n"
      "Stock,ACE,Catch\n"
      "SNA1,1000,300,20,900\n"
      "HAK1,0,40\n"
      "TAR1,100,50,5,80,x\n"
      "\n"
      "GUR1,0,0\n"
      "note\n"
      "LIN1,10,1\n");
  ASSERT_TRUE(sheet.stop.empty());
  ASSERT_EQ(sheet.stocks.size(), 2u);
  EXPECT_EQ(sheet.stocks[0].stock, "SNA1");
  EXPECT_EQ(sheet.stocks[0].carry, 20);
  EXPECT_EQ(sheet.stocks[0].tacAce, 900);
  EXPECT_EQ(sheet.stocks[1].stock, "HAK1");
  EXPECT_EQ(sheet.stocks[1].ace, 0);
  EXPECT_EQ(sheet.stocks[1].catchFigure, 40);
  EXPECT_EQ(sheet.notImported, (std::vector<std::string>{"Line 5: TAR1,100,50,5,80,x"}));
  EXPECT_EQ(sheet.excluded,
            (std::vector<std::string>{"Line 6: (an empty line) (fewer than 3 cells: the stock rows end here)",
                                      "Line 7: GUR1,0,0", "Line 9: LIN1,10,1"}))
      << "the blank line and the rows after it are named, not read";
}

// A row written on two lines is named by both, none of it read; the rows
// after it are read and named by their own lines.
TEST(Spreadsheet, ACellWrittenOnTwoLinesCostsItsRowAndKeepsTheRowsAfterIt) {
  const auto sheet = Read(
      "8412345,Northern Catch Company\r\n"
      "Stock,ACE,Catch,Carry,TACCACE\r\n"
      "SNA1,1000,0,0,0,\"checked\r\ntwice\"\r\n"
      "BCO2,80,10\r\n"
      "GUR1,0,0,0\r\n");
  ASSERT_TRUE(sheet.stop.empty());
  ASSERT_EQ(sheet.stocks.size(), 1u);
  EXPECT_EQ(sheet.stocks[0].stock, "BCO2");
  EXPECT_EQ(sheet.notImported,
            (std::vector<std::string>{"Lines 3-4: SNA1,1000,0,0,0,\"checked\xB6twice\" (a double quote joins its "
                                      "lines into one row: none of it is read)"}));
  EXPECT_EQ(sheet.excluded, (std::vector<std::string>{"Line 6: GUR1,0,0,0"})) << "each row names its own line";
}

// The row that ends the stock rows is named with none after it too, unless
// its cells are blank.
TEST(Spreadsheet, TheRowThatEndsTheStockRowsIsNamedUnlessBlank) {
  const struct {
    const char* last;
    std::vector<std::string> excluded;
  } cases[] = {
      {"HAK1,8,\r\n", {"Line 4: HAK1,8, (fewer than 3 cells: the stock rows end here)"}},
      {"Total,1500\r\n\r\n", {"Line 4: Total,1500 (fewer than 3 cells: the stock rows end here)"}},
      {" ,\t\r\n", {}},
      {"\r\n\r\n", {}},
  };
  for (const auto& c : cases) {
    const auto sheet = Read(testing::SheetText("8412345", std::string("SNA1,10,5\r\n") + c.last));
    ASSERT_TRUE(sheet.stop.empty()) << c.last;
    ASSERT_EQ(sheet.stocks.size(), 1u) << c.last;
    EXPECT_EQ(sheet.excluded, c.excluded) << c.last;
  }
}

// Every kind of line after the row that ends the stock rows is judged by
// what it holds, not by where it stands: one with a cell past its first that
// is not blank (a figure) is named, whatever its width; one of a single cell
// or of blank cells is not; one a double quote damages is named as such.
TEST(Spreadsheet, ALineAfterTheEndIsNamedByWhatItHolds) {
  const std::string end = "Line 4: HAK1,900 (fewer than 3 cells: the stock rows end here)";
  const struct {
    std::string after;  // from line 5
    std::vector<std::string> excluded, notImported;
  } cases[] = {
      {"TAR1,100,50\r\nBCO1,5,1\r\nORH1,715\r\n",
       {end, "Line 5: TAR1,100,50", "Line 6: BCO1,5,1", "Line 7: ORH1,715"}, {}},
      {"ORH1,715,\r\n", {end, "Line 5: ORH1,715,"}, {}},
      {",715\r\n", {end, "Line 5: ,715"}, {}},
      {"Total,1500\r\n", {end, "Line 5: Total,1500"}, {}},
      {"TAR1,100,50,5,80,x\r\n", {end, "Line 5: TAR1,100,50,5,80,x"}, {}},
      {"Stock,ACE,Catch,Carry,TACCACE\r\n", {end, "Line 5: Stock,ACE,Catch,Carry,TACCACE"}, {}},
      {"GUR1,0,0\r\n", {end, "Line 5: GUR1,0,0"}, {}},
      {"\r\n\r\nORH1,715\r\n", {end, "Line 7: ORH1,715"}, {}},
      {"\r\n", {end}, {}},
      {" ,\t, \r\n", {end}, {}},
      {",,,,\r\n", {end}, {}},
      {"note\r\n", {end}, {}},
      {"ORH1, \xA0\r\n", {end}, {}},
      {"ORH1,\"715\r\n", {end}, {"Line 5: ORH1,\"715 (a double quote opened in it is never closed)"}},
      {"ORH1,\"7\r\n15\"\r\n", {end},
       {"Lines 5-6: ORH1,\"7\xB6" "15\" (a double quote joins its lines into one row: none of it is read)"}},
      {"ORH1,7\"1\"5\r\n", {end},
       {"Line 5: ORH1,7\"1\"5 (a double quote stands inside a cell: none of it is read)"}},
  };
  for (const auto& c : cases) {
    const auto sheet = Read(testing::SheetText("8412345", "SNA1,10,5\r\nHAK1,900\r\n" + c.after));
    ASSERT_TRUE(sheet.stop.empty()) << c.after;
    ASSERT_EQ(sheet.stocks.size(), 1u) << c.after;
    EXPECT_EQ(sheet.excluded, c.excluded) << c.after;
    EXPECT_EQ(sheet.notImported, c.notImported) << c.after;
  }
}

// The reading asks before each row past the header whether it stops there:
// a stop leaves that row and every row after it unread, neither taken nor
// named, and nothing more is asked.
TEST(Spreadsheet, AStopEndsTheReadingBeforeTheRowItComesAt) {
  const std::string text =
      testing::SheetText("8412345", "SNA1,10,5\r\nGUR1,0,0\r\nTAR1,20,2\r\nBCO1,0,0\r\n\r\nORH1,715\r\n");
  for (size_t stopAt = 2; stopAt <= 7; ++stopAt) {
    std::vector<size_t> asked;
    const auto sheet = Read(text, [&](const CsvRow& row, size_t index) {
      asked.push_back(row.line);
      return index == stopAt;
    });
    ASSERT_TRUE(sheet.stop.empty());
    std::vector<size_t> expected;
    for (size_t line = 3; line <= stopAt + 1; ++line) expected.push_back(line);
    EXPECT_EQ(asked, expected) << "stop at row " << stopAt;
    EXPECT_EQ(sheet.stocks.size(), size_t{stopAt > 2} + size_t{stopAt > 4}) << "stop at row " << stopAt;
    for (const std::string& line : sheet.excluded)
      EXPECT_LT(std::stoul(line.substr(5)), stopAt + 1) << "named after the stop: " << line;
  }
}

// A stock cell of tabs or no-break spaces (0xA0), alone or with blanks, is
// blank: the row is excluded as one of blanks is, never taken as a code, and
// quoted with each tab, a control byte, shown as its code.
TEST(Spreadsheet, AStockCellOfWhiteSpaceIsBlank) {
  const struct {
    std::string cell, shown;
  } cases[] = {{"   ", "   "}, {"\t", "<09>"}, {"\xA0", "\xA0"}, {" \t\xA0 ", " <09>\xA0 "}, {"\"\t\"", "\"<09>\""}};
  for (const auto& [cell, shown] : cases) {
    const auto sheet = Read(testing::SheetText("8412345", cell + ",100,50\r\nSNA1,10,5\r\n"));
    ASSERT_TRUE(sheet.stop.empty());
    ASSERT_EQ(sheet.stocks.size(), 1u) << cell;
    EXPECT_EQ(sheet.stocks[0].stock, "SNA1") << cell;
    EXPECT_EQ(sheet.excluded, std::vector<std::string>{"Line 3: " + shown + ",100,50"}) << cell;
  }
}

// A control byte in a cell the sheet's reading reads (the code, ACE, catch,
// carry or TAC ACE), at the cell's start, amid it or at its end, names the
// row, the byte shown as its code, and nothing is taken from it; a tab at
// either end of a cell is white space.
TEST(Spreadsheet, AControlByteInACellItReadsNamesTheRow) {
  const std::string cells[] = {"SNA1", "15", "20", "25", "30"};
  const char* const figures[] = {"", "ACE", "Catch", "Carry", "TAC ACE"};
  for (const auto& c : testing::kCellControlBytes) {
    for (size_t column = 0; column < std::size(cells); ++column) {
      for (const size_t at : {size_t{0}, size_t{1}, cells[column].size()}) {
        std::string cell = cells[column];
        cell.insert(at, 1, c.byte);
        std::string row;
        for (size_t i = 0; i < std::size(cells); ++i) row += (i ? "," : "") + (i == column ? cell : cells[i]);
        const auto sheet = Read(testing::SheetText("8412345", row + "\r\nTAR1,5,1\r\n"));
        ASSERT_TRUE(sheet.stop.empty()) << row;
        std::vector<std::string> taken;
        for (const SpreadsheetStock& stock : sheet.stocks) taken.push_back(stock.stock);
        EXPECT_TRUE(sheet.excluded.empty()) << row;
        if (c.byte == '\t' && at != 1) {
          EXPECT_EQ(taken, (std::vector<std::string>{"SNA1", "TAR1"})) << row;
          EXPECT_TRUE(sheet.notImported.empty()) << row;
          continue;
        }
        std::string shown = cell;
        shown.replace(at, 1, c.shown);
        const std::string why =
            column == 0 ? "its stock code holds the character " + std::string(c.named) +
                              ", which a stock code cannot hold (a code must be printable text)"
                        : "SNA1: " + std::string(figures[column]) + " \"" + shown + "\" is not a number";
        EXPECT_EQ(taken, std::vector<std::string>{"TAR1"}) << row;
        EXPECT_EQ(sheet.notImported, std::vector<std::string>{"Line 3: " + why}) << row;
      }
    }
  }
}

TEST(Spreadsheet, FileChecks) {
  const std::string rest = "Stock,ACE,Catch\r\nSNA1,1,2\r\nTAR1,1,2\r\n";
  const struct {
    std::string text;
    std::string stopLine;  // second line of the box, "" when read
  } cases[] = {
      {"8400000,A\r\n" + rest, ""},
      {"8399999,A\r\n" + rest, "First line needs to be FIN,Name"},
      {"8400000,A\r\nStock,ACE,Catch\r\nSNA1,1,2\r\n", "First line needs to be FIN,Name"},
      {"84000001,A\r\n" + rest, "The FIN '84000001' is not 7 digits"},
      {"8400000 ,A\r\n" + rest, "The FIN '8400000 ' is not 7 digits"},
      {"8400000\x01,A\r\n" + rest, "The FIN '8400000<01>' is not 7 digits"},
      // Quoted in the file's encoding: Windows-1252, then UTF-8.
      {"8400000\xE9,A\r\n" + rest, "The FIN '8400000\xE9' is not 7 digits"},
      {"8400000\xC3\xA9,A\r\n" + rest, "The FIN '8400000\xE9' is not 7 digits"},
      {"8400000,A\r\nx\r\ny\r\nz\r\n", ""},
      // A header row over several lines would hide the rows it joins.
      {"8400000,A\r\nStock,ACE,\"Catch\r\nSNA1,1,2\r\nTAR1,\"1,2\r\nBCO1,1,2\r\nGUR1,1,2\r\n",
       "Lines 2-4: Stock,ACE,\"Catch\xB6SNA1,1,2\xB6TAR1,\"1,2 (a double quote joins its lines into one row: none of it "
       "is read)"},
      {"8400000,A\r\nStock,ACE,Catch\rSNA1,1,2\r\nTAR1,1,2\r\nBCO1,1,2\r\n",
       "Line 2: Stock,ACE,Catch\xB6SNA1,1,2 (a CR alone breaks its line: none of it is read)"},
      // Two stray quotes join lines into fewer rows than the check needs: the refusal says so.
      {"8400000,A\r\nStock,\"ACE,Catch\r\nSNA1,1,2\r\nTAR1,1\",2\r\n",
       "Lines 2-4: Stock,\"ACE,Catch\xB6SNA1,1,2\xB6TAR1,1\",2 (a double quote joins its lines into one row: none "
       "of it is read)"},
      {"8400000,\"A\r\nStock,ACE,Catch\r\nSNA1,1,2\"\r\nTAR1,1,2\r\n",
       "Lines 1-3: 8400000,\"A\xB6Stock,ACE,Catch\xB6SNA1,1,2\" (a double quote joins its lines into one row: none "
       "of it is read)"},
      {"\"8400000,A\r\nStock\",ACE,Catch\r\nSNA1,1,2\r\nTAR1,1,2\r\nBCO1,1,2\r\n",
       "Lines 1-2: \"8400000,A\xB6Stock\",ACE,Catch (a double quote joins its lines into one row: none of it is "
       "read)"},
      // A header that leaves a quote open is read as its first line, its cells not the file's.
      {"8400000,A\r\nStock,ACE,\"Catch,Carry\r\nSNA1,1,2\r\nTAR1,1,2\r\n",
       "Line 2: Stock,ACE,\"Catch,Carry (a double quote opened in it is never closed)"},
  };
  for (const auto& c : cases) {
    const auto sheet = Read(c.text);
    if (c.stopLine.empty() && c.text.find("Stock") == std::string::npos)
      EXPECT_EQ(sheet.stop, (std::vector<std::string>{"Cannot find column Headers"}));
    else if (c.stopLine.empty())
      EXPECT_TRUE(sheet.stop.empty()) << c.text;
    else
      EXPECT_EQ(sheet.stop.size() > 1 ? sheet.stop[1] : "", c.stopLine) << c.text;
  }
}

// The whole import, SpreadsheetData, in a data folder.
class SpreadsheetRun : public testing::ImportFolder {};

TEST_F(SpreadsheetRun, UnknownStocksAndExcludedLinesAreShownAfterTheFileIsWritten) {
  storeClient("8765432", "Southern Quota Ltd");
  storeStocks("8765432", {{"SNA1", 100, 500, 0}});
  // A UTF-8 file: its unknown stock is named as stored, in Windows-1252.
  chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1,1000,300\r\nXYZ9,10,0\r\nKR5\xC3\xA9,7,0\r\n"
                                                             "\"BCO2\",5,1\r\nHAK1,0,0\r\n,4,4\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(titles, std::vector<std::string>{"Select CSV File from Spreadsheet"});
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"BCO2 5 1 0 0 T", "KR5\xE9 7 0 0 0 T",
                                                               "SNA1 1000 300 0 0 T", "XYZ9 10 0 0 0 T"}))
      << "the file's catch is taken also when smaller";
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                       {"Existing data in file"},
                       {"Stocks imported not found on file for 8765432", "XYZ9", "KR5\xE9"},
                       {"Lines excluded from file for 8765432", "Line 7: HAK1,0,0", "Line 8: ,4,4"}}));
  EXPECT_EQ(stockWindowStarts(1), 1);
}

}  // namespace
TEST_F(SpreadsheetRun, ANulByteRefusesTheSheetAndLongLinesAreShownCut) {
  chosen = {file("nul.csv", testing::SheetText("8765432", std::string("SN\0A1,10,2\r\n", 12)))};
  SpreadsheetData();
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                       {"Not imported: " + path("nul.csv"), "It holds NUL bytes: it is not a text file"}}));
  EXPECT_FALSE(exists("A8765432.dbf"));

  boxes.clear();
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1,10,2\r\n" + std::string(300, 'z') + ",0,0\r\n"))};
  SpreadsheetData();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), (std::vector<std::string>{"Lines excluded from file for 8765432",
                                                    "Line 4: " + std::string(197, 'z') + "..."}));
}

// A figure its field does not hold, or written with an exponent, leaves its
// row, named with the value among the lines excluded; the rows around it are written.
TEST_F(SpreadsheetRun, AFigureTheFieldDoesNotHoldOrWithAnExponentLeavesItsRowNamed) {
  storeClient("8765432", "Southern Quota Ltd");
  const std::string huge = "1" + std::string(400, '0'), nines = std::string(309, '9');
  const std::string hugeShown = huge.substr(0, 197) + "...";
  const struct {
    std::string cells;   // ACE, catch, carry, TAC ACE of SNA1
    std::string stored;  // SNA1's record; "" when none
    std::string named;   // the line naming line 3; "" when none
  } cases[] = {
      // Quoted as the file writes them, however many digits they have.
      {huge + ",0", "", "Line 3: SNA1: ACE " + hugeShown + " does not fit"},
      {nines + ",0", "", "Line 3: SNA1: ACE " + nines.substr(0, 197) + "... does not fit"},
      {"-" + huge + ",5", "", "Line 3: SNA1: ACE -" + huge.substr(0, 196) + "... does not fit"},
      {"100," + huge, "", "Line 3: SNA1: Catch " + hugeShown + " does not fit"},
      {"100,0," + nines, "", "Line 3: SNA1: Carry " + nines.substr(0, 197) + "... does not fit"},
      {"100,0,0,-" + huge, "", "Line 3: SNA1: TAC ACE -" + huge.substr(0, 196) + "... does not fit"},
      {"1" + std::string(308, '0') + ",0", "", "Line 3: SNA1: ACE 1" + std::string(196, '0') + "... does not fit"},
      {"12345678901234567,0", "", "Line 3: SNA1: ACE 12345678901234567 does not fit"},
      {"1000000000000000000000,0", "", "Line 3: SNA1: ACE 1000000000000000000000 does not fit"},
      {"9999999999,0,0,0", "SNA1 9999999999 0 0 0 T", ""},
      {"12000000000,0", "", "Line 3: SNA1: ACE 12000000000 does not fit"},
      {"\"12,000,000,000\",0", "", "Line 3: SNA1: ACE 12000000000 does not fit"},
      {"100,0,10000000000", "", "Line 3: SNA1: Carry 10000000000 does not fit"},
      {"100,0,0,-1000000000", "", "Line 3: SNA1: TAC ACE -1000000000 does not fit"},
      {"100,99999999999999999999", "", "Line 3: SNA1: Catch 99999999999999999999 does not fit"},
      {"1.5e3,0", "", "Line 3: SNA1: ACE 1.5e3 is written with an exponent"},
      {"1500,1E6", "", "Line 3: SNA1: Catch 1E6 is written with an exponent"},
      {"1500,0,5e1", "", "Line 3: SNA1: Carry 5e1 is written with an exponent"},
      {"1500,0,0, 2E+2", "", "Line 3: SNA1: TAC ACE 2E+2 is written with an exponent"},
      {"12kg,3east", "", "Line 3: SNA1: ACE \"12kg\" is not a number"},
      {"\"1 000\",0", "", "Line 3: SNA1: ACE \"1 000\" is not a number"},
      {"10,0,0,1'000", "", "Line 3: SNA1: TAC ACE \"1'000\" is not a number"},
      {"10,0,x", "", "Line 3: SNA1: Carry \"x\" is not a number"},
      // Quoted as the file's own encoding reads it: this file is UTF-8.
      {"12\xE2\x82\xAC,0", "", "Line 3: SNA1: ACE \"12\x80\" is not a number"},
      {"10, ,\t,", "SNA1 10 0 0 0 T", ""},  // a blank figure is 0
  };
  for (const auto& c : cases) {
    boxes.clear();
    std::filesystem::remove(path("A8765432.dbf"));
    chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1," + c.cells + "\r\nGUR1,40,4\r\n"))};
    SpreadsheetData();
    std::vector<std::string> stored = {"GUR1 40 4 0 0 T"};
    if (!c.stored.empty()) stored.push_back(c.stored);
    EXPECT_EQ(stockRecords("8765432"), stored) << c.cells;
    const std::vector<std::string> named = {"Lines excluded from file for 8765432", c.named};
    const bool excludedShown = !boxes.empty() && boxes.back().front() == named.front();
    EXPECT_EQ(excludedShown, !c.named.empty()) << c.cells;
    if (excludedShown) {
      EXPECT_EQ(boxes.back(), named) << c.cells;
    }
  }
}

// The STOCK field keeps 10 characters: an 11-character code, stored cut,
// would overwrite the kept stock of its first 10. Every code longer than the
// field is named among the lines excluded and not written.
TEST_F(SpreadsheetRun, ACodeLongerThanTheStockFieldIsNamedAndNotWritten) {
  storeClient("8765432", "Southern Quota Ltd");
  storeStocks("8765432", {{"ABCDEFGHIJ", 500, 0, 0}});
  chosen = {file("sheet.csv", testing::SheetText("8765432", "ABCDEFGHIJK,7,1\r\nSNA1234567X,100,1\r\n"
                                                             "SNA1 234567Y,200,2\r\nSNA1,5,0\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"ABCDEFGHIJ 500 0 0 0 F", "SNA1 5 0 0 0 T"}));
  const std::string tooLong = ": the code is longer than the 10 characters a stock code keeps";
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                       {"Existing data in file"},
                       {"Lines excluded from file for 8765432", "Line 3: ABCDEFGHIJ... (1 more character)" + tooLong,
                        "Line 4: SNA1234567... (1 more character)" + tooLong,
                        "Line 5: SNA1234567... (1 more character)" + tooLong},
                       {"WARNING - Some items not updated for 8765432", kWarningHeading,
                        "ABCDEFGHIJ         500           0           0"}}));
}

// A double quote left open to the end of the sheet costs only the row it
// opened in, named by its line among the lines excluded (as is a row written
// on two lines before it); the rows after it are read and stored.
TEST_F(SpreadsheetRun, AQuoteLeftOpenCostsOnlyItsOwnRowWhichIsNamed) {
  storeClient("8765432", "Southern Quota Ltd");
  const std::string never = " (a double quote opened in it is never closed)";
  for (const std::string row : {"\"HAK1,8,5", "HAK1,\"8,5", "HAK1,8,\"5\"\"", "\"HAK1\"\",8,5"}) {
    boxes.clear();
    std::filesystem::remove(path("A8765432.dbf"));
    chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1,10,1,0,\"9\r\n\"\r\n" + row +
                                                                 "\r\nTAR1,20,2\r\nBCO1,\"2,000\",3\r\n"))};
    SpreadsheetData();
    EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"BCO1 2000 3 0 0 T", "TAR1 20 2 0 0 T"})) << row;
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                         {"Stocks imported not found on file for 8765432", "BCO1"},
                         {"Lines excluded from file for 8765432",
                          "Lines 3-4: SNA1,10,1,0,\"9\xB6\" (a double quote joins its lines into one row: none of it "
                          "is read)",
                          "Line 5: " + row + never}}))
        << row;
  }
}

// A stock code is read without the white space around it that a blank cell
// may hold (tabs, no-break spaces, CR): it is the stock stored without it;
// a figure after such white space is read as after a blank.
TEST_F(SpreadsheetRun, WhiteSpaceAroundACodeOrBeforeAFigureIsSkipped) {
  storeClient("8765432", "Southern Quota Ltd");
  for (const std::string row : {"SNA1\t,1000,600", "\tSNA1,1000,600", "SNA1\xA0,1000,600", "\"SNA1\v\f\",1000,600",
                                "\xA0 SNA 1\t ,1000,600", "SNA1,\t1000,\xA0" "600", "SNA1,\xA0 1000,\"\v600\"",
                                "SNA1\xC2\xA0,1000,600",
                                "\xE3\x80\x80SNA 1\xE2\x80\xAF,\xC2\xA0" "1000,600\xE2\x80\x8B"}) {
    boxes.clear();
    std::filesystem::remove(path("A8765432.dbf"));
    storeStocks("8765432", {{"SNA1", 100, 500, 0}});
    chosen = {file("sheet.csv", testing::SheetText("8765432", row + "\r\nBCO2,40,4\r\n"))};
    SpreadsheetData();
    EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"BCO2 40 4 0 0 T", "SNA1 1000 600 0 0 T"})) << row;
    EXPECT_EQ(firstLines(), std::vector<std::string>{"Existing data in file"}) << row << ": the code is known";
  }
}

// A sheet saved as "CSV UTF-8" begins with a byte-order mark.
TEST_F(SpreadsheetRun, AByteOrderMarkBeforeTheFirstCellIsSkipped) {
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("sheet.csv", "\xEF\xBB\xBF" + testing::SheetText("8765432", "SNA1,1000,300\r\nBCO2,80,10\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"BCO2 80 10 0 0 T", "SNA1 1000 300 0 0 T"}));
  EXPECT_EQ(firstLines(), std::vector<std::string>{}) << "no box: the sheet is in standard form";
}

// A figure with more digits than a double keeps is stored rounded once,
// from the digits written, never first to the nearest double.
TEST_F(SpreadsheetRun, AFigurePastADoublesDigitsIsRoundedOnceFromItsDigits) {
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("sheet.csv", testing::SheetText("8765432",
                                                 "SNA1,7.49999999999999999,0.49999999999999999,,1500.4999999999999\r\n"
                                                 "TAR1,7.5,0.5000000000000000001,,\"1,500.4999999999999\"\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"SNA1 7 0 0 1500 T", "TAR1 8 1 0 1500 T"}));
}

// A sound row of a UTF-8 sheet is read with any Unicode space beside its
// quoted cells, as the same row is in a Windows-1252 sheet with its no-break
// space.
TEST_F(SpreadsheetRun, UnicodeSpacesBesideAQuotedCellAreWhiteSpace) {
  storeClient("8765432", "Southern Quota Ltd");
  const struct {
    const char* space;
    const char* encoding;
  } spaces[] = {{"\xA0", "Windows-1252"},       {"\xC2\xA0", "UTF-8"},     {"\xE2\x80\x87", "UTF-8"},
                {"\xE2\x80\xAF", "UTF-8"}, {"\xE3\x80\x80", "UTF-8"}, {"\xEF\xBB\xBF", "UTF-8"}};
  for (const auto& s : spaces) {
    boxes.clear();
    std::filesystem::remove(path("A8765432.dbf"));
    const std::string sp = s.space;
    chosen = {file("sheet.csv", testing::SheetText("8765432", sp + "\"SNA1\"" + sp + "," + sp + "\"1,500\"" + sp +
                                                                 ",200\r\nTAR1,20," + sp + "\"2\"\r\n"))};
    SpreadsheetData();
    EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"SNA1 1500 200 0 0 T", "TAR1 20 2 0 0 T"}))
        << s.encoding << " " << sp;
    EXPECT_EQ(firstLines(), std::vector<std::string>{}) << s.encoding << " " << sp << ": no row is named";
  }
}

TEST_F(SpreadsheetRun, ACatchWithoutACEIsWritten) {
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1,0,40\r\nBCO2,10,0\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"BCO2 10 0 0 0 T", "SNA1 0 40 0 0 T"}));
}

// A user whose locale writes a decimal comma reads the file's decimal points
// as every other user does: the fractions are rounded into the whole fields.
TEST_F(SpreadsheetRun, DecimalPointsReadAlikeUnderADecimalComma) {
  rt::testing::CommaDecimals comma;
  if (!comma) GTEST_SKIP() << comma.kMissing;
  storeClient("8765432", "Southern Quota Ltd");
  chosen = {file("sheet.csv", testing::SheetText("8765432", "SNA1,100.50,40.7,0.6\r\nHAK1,1.5,0\r\n"))};
  SpreadsheetData();
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"HAK1 2 0 0 0 T", "SNA1 101 41 1 0 T"}))
      << comma.name();
}


namespace {

// The lines of a record file, each ended by CR LF; a CR or LF elsewhere
// fails the test.
std::vector<std::string> RecordLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < text.size();) {
    const size_t end = text.find("\r\n", from);
    lines.push_back(text.substr(from, end - from));
    EXPECT_EQ(lines.back().find_first_of("\r\n"), std::string::npos) << lines.back();
    from = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}

}  // namespace

// A new client's name written on several lines (a cell between quotes) is
// stored on one, its line breaks made blanks, and the user told; the files
// sent to the trading service keep one record per line.
TEST_F(SpreadsheetRun, ANameWithLineBreaksIsStoredWithBlanksAndTheFilesSentKeepTheirRecords) {
  answers["FIN :8765432 not set up"] = 2;
  chosen = {file("sheet.csv", "8765432,\"Smith\r\nJones\nLtd\"\r\nStock,ACE,Catch,Carry,TACCACE\r\n"
                              "SNA1,1000,300\r\nBCO2,80,10\r\n")};
  SpreadsheetData();
  const std::string name = "Smith Jones Ltd";  // the reader keeps a line break in a cell as one LF
  EXPECT_EQ(clients(), std::vector<std::string>{"8765432|" + name});
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                       {"FIN :8765432 not set up"},
                       {"Line breaks or control characters made blanks in the name for 8765432", name}}));

  const rt::Date made = rt::Date::fromYmd(2026, 12, 14);
  rt::DbSelectArea(rt::Value("CLIENTS"));
  ASSERT_EQ(MakeEDTFile(path("F8765432.ERG"), RegistrationRecords(ReadRegistrationRows(), made, "09:30:15")), "");
  const std::vector<std::string> registration = RecordLines(read("F8765432.ERG"));
  ASSERT_EQ(registration.size(), 3u);
  EXPECT_TRUE(registration[1].starts_with("DDET,VHCREG,1,1,8765432," + name + ",")) << registration[1];

  const std::vector<ClientName> listed = ClientList();
  ASSERT_EQ(listed.size(), 1u);
  // The key record, in hexadecimal, is left out: it holds no text of the table.
  const RecordList records = DataFileRecords(listed[0], {{"SNA1", 1000, 300, 0, 0}}, made, "09:30:15");
  ASSERT_EQ(MakeEDTFile(path("A8765432.ADT"), records), "");
  const std::vector<std::string> data = RecordLines(read("A8765432.ADT"));
  ASSERT_EQ(data.size(), 3u);
  EXPECT_TRUE(data[0].starts_with("DHDR,ACECC,1,8765432," + name + ",14/12/2026,")) << data[0];
}

}  // namespace client
