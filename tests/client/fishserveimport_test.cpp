#include "client/fishserveimport.h"

#include <filesystem>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "runtime/core/numtext.h"
#include "tests/client/importfolder.h"
#include "tests/support/commalocale.h"

namespace client {
namespace {

using testing::FishServeText;

const rt::Date kYearStart = rt::Date::fromYmd(2008, 10, 1);

// A report as the import reads it: above its stock rows, then the stocks
// taken and the rows named.
struct ReadReport {
  FishServeReport report;
  std::vector<FishServeStock> stocks;
  std::vector<std::string> notImported;
};

ReadReport Read(const std::string& text, const CsvStop& stops = {}) {
  ReadReport read{ReadFishServeReport(text), {}, {}};
  if (!read.report.stop.empty()) return read;
  NamedRows named;
  ReadFishServeStocks(text, read.report, kYearStart, [&](const FishServeStock& s) { read.stocks.push_back(s); },
                      named, stops);
  read.notImported = named.lines();
  return read;
}

// The rows ForEachCsvRow hands over, kept.
std::vector<CsvRow> CsvRows(std::string_view text) {
  std::vector<CsvRow> rows;
  ForEachCsvRow(text, [&rows](const CsvRow& row) {
    rows.push_back(row);
    return true;
  });
  return rows;
}

TEST(CsvRows, QuotesKeepCommasAndLineEndsMayMix) {
  const auto rows = CsvRows("a,\"1,500\",b,\r\n\r\n x , y  \n\"q\"\"\",z   \n  ");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].cells, (CsvCells{"a", "1,500", "b"}));
  EXPECT_TRUE(rows[1].cells.empty());
  EXPECT_EQ(rows[2].cells, (CsvCells{" x ", " y"}));
  EXPECT_EQ(rows[3].cells, (CsvCells{"q\"", "z"})) << "a doubled quote in a quoted cell is one quote";
}

// A spreadsheet writes a cell holding a line break between quotes, on two
// lines: the row goes on, and keeps the line it began on.
TEST(CsvRows, ALineBreakBetweenQuotesStaysInItsCell) {
  const auto rows = CsvRows("FIN,\"two\r\nlines\"\r\nSNA1,5\r\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells, (CsvCells{"FIN", "two\nlines"}));
  EXPECT_EQ(rows[0].line, 1u);
  EXPECT_EQ(rows[0].text, "FIN,\"two\nlines\"");
  EXPECT_EQ(rows[1].cells, (CsvCells{"SNA1", "5"}));
  EXPECT_EQ(rows[1].line, 3u);
  EXPECT_EQ(FirstRowWiderThan("x,\"a\nb,c,d\"\r\n", 2), std::nullopt) << "the commas are the cell's";
  EXPECT_EQ(FirstRowWiderThan("\"a\nb\"\r\nc,d,e\r\n", 2), 3u) << "the line the wide row begins on";
}

// A row as a test names it: "line: cell|cell" ("line-last line" for a row
// over several lines), "(open)" after the line when its double quote is
// never closed, "(joined)" when it runs over lines.
std::string Shown(const CsvRow& row) {
  std::string shown = std::to_string(row.line) +
                      (row.lastLine > row.line ? "-" + std::to_string(row.lastLine) : "") +
                      (row.unclosedQuote ? " (open)" : "") + (RunsOverLines(row) ? " (joined)" : "") + ":";
  for (size_t i = 0; i < row.cells.size(); ++i) shown += (i ? "|" : " ") + row.cells[i];
  return shown;
}

// A double quote still open at the end of the text damages only the row it
// opened in: that row is its own line, marked, and the lines after it are
// rows again; a quoted line break that closes stays in its cell.
TEST(CsvRows, AQuoteLeftOpenToTheEndCostsOnlyItsOwnRow) {
  const struct {
    const char* text;
    std::vector<std::string> rows;
  } cases[] = {
      {"SNA1,1,2\r\n\"HAK1,1 Oct 2008,0,8,5\r\nTAR1,3,4\r\nBCO1,5,6\r\n",
       {"1: SNA1|1|2", "2 (open): HAK1,1 Oct 2008,0,8,5", "3: TAR1|3|4", "4: BCO1|5|6"}},
      {"HAK1,\"8,5\nTAR1,3\n", {"1 (open): HAK1|8,5", "2: TAR1|3"}},
      {"x\n\"HAK1\n", {"1: x", "2 (open): HAK1"}},
      {"a,\"b\r\nc\"\r\nd,\"e\r\nf,\"\"\"g\"\r\n",
       {"1-2 (joined): a|b\nc", "3 (open): d|e", "4: f|\"g"}},
      {"\"a\nb\",\"c\nd\n", {"1 (open): a", "2: b,c", "3: d"}},
      // CRs just before a line's LF are its line end; a CR alone joins two lines.
      {"a,1\r\r\nb,2\rc,3\r\n\"d\r\r\ne\",4\r", {"1: a|1", "2 (joined): b|2\rc|3", "3-4 (joined): d\ne|4"}},
      {"\"A,\"\"B\"\",C\",\"\"\n\"x\"\"\"\"\"\n", {"1: A,\"B\",C|", "2: x\"\""}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> rows;
    for (const CsvRow& row : CsvRows(c.text)) rows.push_back(Shown(row));
    EXPECT_EQ(rows, c.rows) << c.text;
  }
  EXPECT_EQ(FirstRowWiderThan("\"a\nb,c,d\n", 2), 2u) << "the line after an open quote is counted alone";
  const auto open = CsvRowAt("x\n\"HAK1,8\r\ny\n", 1);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->text, "\"HAK1,8") << "its text is its own line";
}

// A double quote that a CSV writer would not put (inside a cell, or after
// the one that closed it) marks its row: quotes toggle wherever they stand,
// so its cells may join several or lose a quote meant as text.
TEST(CsvRows, AQuoteThatAWriterWouldNotPutIsStray) {
  const auto utf8 = CsvEncoding::Utf8;
  const struct {
    const char* text;
    bool stray;
    CsvEncoding encoding = CsvEncoding::Windows1252;
  } cases[] = {
      {"SNA1,\"1,500\",200", false},  {"SNA1, \xA0\"1,500\"\t,200", false}, {"\"A,\"\"B\"\"\",\"\"", false},
      {"\"two\nlines\",5", false},     {"SNA1,1\"0\"0,5", true},          {"HAK\"1,1 Oct 2008,0,8\",5", true},
      {"SNA1,\"1\"0,5", true},          {"SNA1,\"1\" \"0\",5", true},      {"SNA1,5,\"\"x", true},
      // White space around a quoted cell is judged a character at a time in the text's encoding.
      {"SNA1,\xC2\xA0\"1,500\"\xC2\xA0,200", false, utf8},
      {"SNA1,\xE2\x80\xAF \xE3\x80\x80\"1,500\"\xE2\x80\x87\xEF\xBB\xBF,200", false, utf8},
      {"\xE2\x80\x83\"SNA1\"\xE2\x80\x8B,5", false, utf8},
      {"SNA1,\xC2\xA0\"1,500\",200", true},  // read as Windows-1252, C2 is a letter
      {"SNA1,\"1,500\"\xC2\xA0,200", true},
      {"SNA1,\xC3\xA0\"1,500\",200", true, utf8},  // a letter (U+00E0) ending in A0
      {"SNA1,\"1,500\"\xC3\xA0,200", true, utf8},
  };
  for (const auto& c : cases) {
    const auto row = CsvRowAt(c.text, 0, c.encoding);
    ASSERT_TRUE(row) << c.text;
    EXPECT_EQ(row->strayQuote, c.stray) << c.text;
  }
}

void ExpectCellNumbers() {
  const struct {
    const char* cell;
    double value;
  } cases[] = {{"1,500", 1500}, {"  -40.5kg", -40.5}, {"abc", 0},    {"", 0},
               {"12,", 12},     {",12", 0},          {"1.5,000", 1.5}, {"100.50", 100.5}};
  for (const auto& c : cases) EXPECT_EQ(CellNumber(c.cell), c.value) << c.cell;
  // White space before the figure is skipped as a blank is.
  for (const char* cell : {"\t100", "\xA0" "100", " \t\xA0 100kg", "\r\n100"}) EXPECT_EQ(CellNumber(cell), 100) << cell;
  // Past a double's range: infinite, never 0.
  EXPECT_EQ(CellNumber(std::string(400, '9')), std::numeric_limits<double>::infinity());
  EXPECT_EQ(CellNumber("-1" + std::string(400, '0')), -std::numeric_limits<double>::infinity());
}

TEST(CellNumber, LeadingNumberWithThousandsCommas) { ExpectCellNumbers(); }

// A number going on with an exponent is not read as the digits before it.
TEST(CellNumber, AnExponentAfterTheNumberIsFound) {
  const struct {
    const char* cell;
    bool exponent;
  } cases[] = {{"1.5e3", true},  {"1E6", true},    {" 2e-1 ", true}, {"1.5E+3", true},  {"1,500e2", true},
               {"-3e1kg", true}, {"12east", false}, {"1e", false},    {"1e+", false},    {"e5", false},
               {"1.5 e3", false}, {"abc", false},   {"", false},      {"\"1e3\"", false}, {"100", false}};
  for (const auto& c : cases) EXPECT_EQ(HasExponent(c.cell), c.exponent) << c.cell;
}

TEST(CellNumber, TheSameUnderADecimalComma) {
  rt::testing::CommaDecimals comma;
  if (!comma) GTEST_SKIP() << comma.kMissing;
  ExpectCellNumbers();
}

// A figure cell is read only when, past the white space around it, it is
// blank or wholly one number as the files write figures.
void ExpectCellFigures() {
  using Kind = CellFigure::Kind;
  const auto ansi = CsvEncoding::Windows1252, utf8 = CsvEncoding::Utf8;
  const struct {
    std::string cell;
    CsvEncoding encoding;
    Kind kind;
    std::string written;  // a number's text; for the others, the cell as quoted
  } cases[] = {
      {"1,500", ansi, Kind::Number, "1500"},      {" -40.5 ", ansi, Kind::Number, "-40.5"},
      {"+7", ansi, Kind::Number, "+7"},           {"1,234,567.25", ansi, Kind::Number, "1234567.25"},
      {".5", ansi, Kind::Number, ".5"},           {"12.", ansi, Kind::Number, "12."},
      {"\t\xA0" "100\xA0", ansi, Kind::Number, "100"}, {"", ansi, Kind::Blank, ""},
      {" \t\xA0 ", ansi, Kind::Blank, ""},        {"1 000", ansi, Kind::NotANumber, "1 000"},
      {"1'000", ansi, Kind::NotANumber, "1'000"}, {"1\xA0" "000", ansi, Kind::NotANumber, "1\xA0" "000"},
      {"12abc", ansi, Kind::NotANumber, "12abc"}, {"12kg", ansi, Kind::NotANumber, "12kg"},
      {"8,5", ansi, Kind::NotANumber, "8,5"},     {"1,5000", ansi, Kind::NotANumber, "1,5000"},
      {"1234,567", ansi, Kind::NotANumber, "1234,567"}, {"12,", ansi, Kind::NotANumber, "12,"},
      {",12", ansi, Kind::NotANumber, ",12"},     {"1.5,000", ansi, Kind::NotANumber, "1.5,000"},
      {"-", ansi, Kind::NotANumber, "-"},         {".", ansi, Kind::NotANumber, "."},
      {"--5", ansi, Kind::NotANumber, "--5"},     {"abc", ansi, Kind::NotANumber, "abc"},
      {"5\n6", ansi, Kind::NotANumber, "5\n6"},   {"1.5e3", ansi, Kind::Exponent, "1.5e3"},
      {"inf", ansi, Kind::NotANumber, "inf"},     {"0x10", ansi, Kind::NotANumber, "0x10"},
      // A first thousands group of 0 or with a leading zero is a decimal comma.
      {"0,500", ansi, Kind::NotANumber, "0,500"}, {"0,050", ansi, Kind::NotANumber, "0,050"},
      {"00,750", ansi, Kind::NotANumber, "00,750"}, {"-0,250", ansi, Kind::NotANumber, "-0,250"},
      {"+0,250", ansi, Kind::NotANumber, "+0,250"}, {"012,345", ansi, Kind::NotANumber, "012,345"},
      {"0,500,000", ansi, Kind::NotANumber, "0,500,000"}, {"0", ansi, Kind::Number, "0"},
      {"0.500", ansi, Kind::Number, "0.500"},     {"-0", ansi, Kind::Number, "-0"},
      {"100,500", ansi, Kind::Number, "100500"},  {"007", ansi, Kind::Number, "007"},
      // Read as UTF-8, Unicode's spaces are white space, each taken whole.
      {"\xC2\xA0" "7\xE2\x80\xAF", utf8, Kind::Number, "7"},
      {"\xE3\x80\x80\xE2\x80\x89" "12\xEF\xBB\xBF", utf8, Kind::Number, "12"},
      {"1\xE2\x80\xAF" "000", utf8, Kind::NotANumber, "1\xE2\x80\xAF" "000"},
      {"\xC2\xA0", utf8, Kind::Blank, ""},
      // Read as Windows-1252, C2 is a letter.
      {"\xC2\xA0" "7", ansi, Kind::NotANumber, "\xC2\xA0" "7"},
  };
  for (const auto& c : cases) {
    const CellFigure figure = ReadCellFigure(c.cell, c.encoding);
    EXPECT_EQ(figure.kind, c.kind) << c.cell;
    EXPECT_EQ(c.kind == Kind::Number ? figure.written : std::string(figure.cell), c.written) << c.cell;
    if (c.kind == Kind::Number) {
      EXPECT_EQ(figure.value, rt::Val(c.written).value) << c.cell;
    } else {
      EXPECT_EQ(figure.value, 0) << c.cell;
    }
  }
}

TEST(CellFigure, WhollyOneNumberOrBlank) { ExpectCellFigures(); }

TEST(CellFigure, TheSameUnderADecimalComma) {
  rt::testing::CommaDecimals comma;
  if (!comma) GTEST_SKIP() << comma.kMissing;
  ExpectCellFigures();
}

// A UTF-8 cell loses its spaces whole: never half a character; a text is
// read as UTF-8 only when it is valid UTF-8 with a character past ASCII.
TEST(CellFigure, UnicodeSpacesAreTrimmedWholeInUtf8Only) {
  const auto utf8 = CsvEncoding::Utf8, ansi = CsvEncoding::Windows1252;
  EXPECT_EQ(TrimmedCell("SNA1\xC2\xA0", utf8), "SNA1");
  EXPECT_EQ(TrimmedCell("\xE2\x80\x83SNA1\xE2\x80\x8B\t", utf8), "SNA1");
  EXPECT_EQ(TrimmedCell("SNA\xC3\xA0", utf8), "SNA\xC3\xA0") << "a letter (U+00E0) ends in A0";
  EXPECT_EQ(TrimmedCell("SNA1\xC2\xA0", ansi), "SNA1\xC2");
  EXPECT_TRUE(IsBlankCell("\xE3\x80\x80 \xC2\x85", utf8));
  const struct {
    std::string text;
    CsvEncoding read;
  } texts[] = {
      {"SNA1,5\r\n", ansi},       {"SNA1\xC2\xA0,5", utf8},    {"SNA1\xA0,5", ansi},
      {"Caf\xC3\xA9,\xE2\x82\xAC", utf8}, {"Caf\xE9,\xC3\xA9", ansi},  {"x\xC2", ansi},
      {"\xE0\x80\x80", ansi},     {"\xED\xA0\x80", ansi},      {"\xF4\x90\x80\x80", ansi},
      {"\xF0\x9F\x90\x9F", utf8},
  };
  for (const auto& t : texts) EXPECT_EQ(DetectCsvEncoding(t.text), t.read) << t.text;
}

// A figure stored in a field of some decimals is its written digits rounded
// once to those decimals, as the field rounds the value handed to it; one
// past what a numeric field holds keeps its double, which the field refuses.
TEST(RoundedAsWritten, TheFieldStoresTheWrittenDigitsRoundedOnce) {
  const struct {
    std::string written;
    int decimals;
    double stored;
  } cases[] = {
      {"7.49999999999999999", 0, 7},      {"0.49999999999999999", 0, 0}, {"1500.4999999999999", 0, 1500},
      {"-7.49999999999999999", 0, -7},    {"7.5", 0, 8},                 {"-7.5", 0, -8},
      {".5", 0, 1},                       {"12.", 0, 12},                {"+7", 0, 7},
      {"0.124999999999999999", 2, 0.12},  {"0.125", 2, 0.13},            {"1500", 2, 1500},
      {"0.5000000000000000001", 0, 1},    {"2.4999999999999999999", 1, 2.5},
  };
  for (const auto& c : cases) {
    const double read = rt::Val(c.written).value;
    ImportRun::FigureSizes sizes;
    for (NumericFieldSize* size : {&sizes.ace, &sizes.catchFigure, &sizes.carry, &sizes.tacAce})
      *size = {20, c.decimals};
    const ImportedFigures handed = RoundedAsWritten(
        {.ace = read, .catchFigure = read, .tacAce = read, .carry = read,
         .exact = ImportedFigures::Exact{c.written, c.written, c.written, c.written}},
        sizes);
    const auto stored = [&](double value) { return rt::Round(rt::Number{value, 0}, c.decimals).value; };
    EXPECT_EQ(stored(handed.ace), c.stored) << c.written;
    EXPECT_EQ(stored(handed.catchFigure), c.stored) << c.written;
    EXPECT_EQ(stored(handed.tacAce), c.stored) << c.written;
    EXPECT_EQ(stored(*handed.carry), c.stored) << c.written;
  }
  const std::string huge = "123456789012345678901.4";
  const double read = rt::Val(huge).value;
  EXPECT_EQ(RoundedAsWritten({.ace = read, .exact = ImportedFigures::Exact{huge, "", "", ""}}, {}).ace, read);
}

// A report: title, FIN row, client name, the header and its stock rows.
std::string Report(const std::string& finRow, const std::string& stockRows) {
  return "ACE Register Report for balance year,\r\n"
         "Printed 14/12/2008\r\n" +
         finRow + "\r\nNorthern Catch Company\r\n\r\n"
         "Stock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch\r\n" +
         stockRows;
}

TEST(FishServeReport, StockRowsOfTheYearWithQuotedThousandsAndATotalsRow) {
  const auto [report, stocks, notImported] = Read(
      Report("Client Number,1234567",
                     " SNA1 ,01/10/2008 00:00,100,\"1,500\",200\n"
                     "TAR1,11 Oct 2008,0,0,0\r\n"
                     "GUR1,1 Oct 2007,5,50,5\n"
                     "BCO1,1 Oct 2008,7,\"2,000\",\"1,250\",extra\n"
                     "ELE3,1-Oct-08,1,10,1\n"
                     "HPB1,1 Oct 2008,0,0,12\n"
                     "Totals,3500\n"
                     "LIN1,1 Oct 2008,1,99,9\n"));
  EXPECT_TRUE(report.stop.empty());
  EXPECT_EQ(report.fin, "1234567");
  EXPECT_EQ(report.newClientName.text, "Northern Catch Company");
  ASSERT_EQ(stocks.size(), 2u);
  EXPECT_EQ(stocks[0].stock, "SNA1");
  EXPECT_EQ(stocks[0].ace, 1500);
  EXPECT_EQ(stocks[0].tacAce, 100);
  EXPECT_EQ(stocks[0].catchFigure, 200);
  EXPECT_EQ(stocks[1].stock, "HPB1");
  EXPECT_EQ(notImported,
            (std::vector<std::string>{"row 10: BCO1 (its cells do not match the header)",
                                      "row 13: Totals (fewer cells than the header: the stock rows end here)",
                                      "row 14: LIN1 (after row 13, which ended the stock rows)"}));
}

TEST(FishServeReport, OnlyStockRowsAfterTheRowThatEndsTheReadingAreNamed) {
  const struct {
    const char* rows;
    std::vector<std::string> named;
  } cases[] = {
      {"SNA1,1 Oct 2008,0,10,1\r\nTotals,10\r\n\r\n\r\n", {}},
      {"SNA1,1 Oct 2008,0,10,1\r\n\r\nGUR1,1 Oct 2008,0,5,1\r\nTotals,15\r\nTAR1,1 Oct 2008,0,0,0,x\r\n",
       {"row 8: (an empty row) (fewer cells than the header: the stock rows end here)",
        "row 9: GUR1 (after row 8, which ended the stock rows)",
        "row 11: TAR1 (after row 8, which ended the stock rows)"}},
      // A row of the year cut short is named even with none after it; a totals row is not (above).
      {"SNA1,1 Oct 2008,0,10,1\r\nGUR1,1 Oct 2008,0,5,\r\n\r\n",
       {"row 8: GUR1 (fewer cells than the header: the stock rows end here)"}},
      {"SNA1,1 Oct 2008,0,10,1\r\nGUR1,5,1 Oct 2008\r\n",
       {"row 8: GUR1 (fewer cells than the header: the stock rows end here)"}},
      // A control byte in a row cut short may stand for a character of the
      // year: the row is named, quoted whole so that the byte shows.
      {"SNA1,1 Oct 2008,0,10,1\r\nGUR1,1 Oct\x1A 2008,0,5\r\n",
       {"row 8: GUR1,1 Oct<1A> 2008,0,5 (fewer cells than the header: the stock rows end here)"}},
      {"SNA1,1 Oct 2008,0,10,1\r\nTotals,\x01" "10\r\n",
       {"row 8: Totals,<01>10 (fewer cells than the header: the stock rows end here)"}},
      {"SNA1,1 Oct 2008,0,10,1\r\nTotals,10\t\r\n", {}},  // a tab beside a figure is white space
      // The short row that ends the stock rows is named with the rows after it.
      {"SNA1,1 Oct 2008,0,10,1\r\nGUR1,1 Oct 2008,0,5\r\nTAR1,1 Oct 2008,0,4,1\r\n",
       {"row 8: GUR1 (fewer cells than the header: the stock rows end here)",
        "row 9: TAR1 (after row 8, which ended the stock rows)"}},
      // The width of the stock rows is the header's: a wider first row is named, the others read on.
      {"HAK1,1 Oct 2008,0,8,5,x\r\nSNA1,1 Oct 2008,0,10,1\r\nTAR1,1 Oct 2008,0,4\r\n",
       {"row 7: HAK1 (its cells do not match the header)",
        "row 9: TAR1 (fewer cells than the header: the stock rows end here)"}},
      // A row named by its first cell as the file's encoding reads it: this file is UTF-8.
      {"SNA1,1 Oct 2008,0,10,1\r\nK\xC3\xA9R1,1 Oct 2008,0,8,5,x\r\n",
       {"row 8: K\xE9R1 (its cells do not match the header)"}},
      // A first data row that leaves a quote open does not set the width that ends the reading.
      {"\"HAK1,1 Oct 2008,0,8,5\r\nSNA1,1 Oct 2008,0,10,1\r\nTotals,10\r\n",
       {"line 7: \"HAK1,1 Oct 2008,0,8,5 (a double quote opened in it is never closed)"}},
  };
  for (const auto& c : cases) {
    const auto [report, stocks, notImported] = Read(FishServeText("1234567", c.rows));
    EXPECT_TRUE(report.stop.empty()) << c.rows;
    EXPECT_EQ(stocks.size(), 1u) << c.rows;
    EXPECT_EQ(notImported, c.named) << c.rows;
  }
}

// Every kind of line after the row that ends the stock rows is judged by
// what it holds, not by where it stands: a row of the year (the year in any
// of its cells) is named whatever its width, and so is one as wide as the
// header; a totals line, a row of another year cut short, or one without
// the year, is passed over as rows of other years are.
TEST(FishServeReport, ALineAfterTheEndIsNamedByWhatItHolds) {
  const std::string end = "row 9: (an empty row) (fewer cells than the header: the stock rows end here)";
  const std::string after = " (after row 9, which ended the stock rows)";
  const struct {
    std::string line;  // row 10
    std::vector<std::string> named;
  } cases[] = {
      {"ORH1,1 Oct 2008,0,715", {end, "row 10: ORH1" + after}},
      {"ORH1,01/10/2008 00:00,715", {end, "row 10: ORH1" + after}},
      {"ORH1,0,715,1 Oct 2008", {end, "row 10: ORH1" + after}},
      {"ORH1,1 Oct 2008", {end, "row 10: ORH1" + after}},
      {"GUR1,1 Oct 2007,0,5,1", {end, "row 10: GUR1" + after}},
      {"GUR1,1 Oct 2008,0,5,1,x", {end, "row 10: GUR1" + after}},
      {"Stock,Fishing Year,In-season TAC ACE,Total ACE,Reported Catch", {end, "row 10: Stock" + after}},
      {"ORH1,1 Oct 2007,0,715", {}},
      {"ORH1,715", {}},
      {"Totals,15", {}},
      // A control byte may stand for a character of the year: its row is quoted whole.
      {"ORH1,1 Oct\x01 2008,0,715", {end, "row 10: ORH1,1 Oct<01> 2008,0,715" + after}},
      {"ORH1,1 Oct 200\x1B,715", {end, "row 10: ORH1,1 Oct 200<1B>,715" + after}},
      {"Totals\x7F,15", {end, "row 10: Totals<7F>,15" + after}},
      {"\tTotals ,15\t", {}},
      {"", {}},
      {"ORH1,\"1 Oct 2008,0,715", {end, "line 10: ORH1,\"1 Oct 2008,0,715 (a double quote opened in it is never closed)"}},
      {"ORH1,\"1 Oct\r\n2008\",0,715",
       {end, "lines 10-11: ORH1,\"1 Oct\xB6" "2008\",0,715 (a double quote joins its lines into one row: none of it is "
             "read)"}},
      {"ORH1,1 Oct 2008,0,7\"1\"5",
       {end, "line 10: ORH1,1 Oct 2008,0,7\"1\"5 (a double quote stands inside a cell: none of it is read)"}},
  };
  for (const auto& c : cases) {
    const auto [report, stocks, notImported] =
        Read(FishServeText("1234567", "SNA1,1 Oct 2008,0,10,1\r\nTAR1,1 Oct 2008,0,5,1\r\n\r\n" + c.line + "\r\n"));
    EXPECT_TRUE(report.stop.empty()) << c.line;
    EXPECT_EQ(stocks.size(), 2u) << c.line;
    EXPECT_EQ(notImported, c.named) << c.line;
  }
}

// A stock row whose year cell holds a control byte (past the white space at
// its ends) may be of the balance year whatever the cell seems to say: the
// byte may stand for one of the year's characters. It is named with its year
// cell, each byte shown as its code, and nothing is taken from it; the rows
// around it are read as ever, and a clean row of another year is passed over.
TEST(FishServeReport, ARowWhoseYearCellHoldsAControlByteIsNamedWhateverItsYear) {
  const std::string damaged = "\" holds what no writer puts there: a damaged row, which adds nothing";
  const struct {
    std::string row;  // row 7
    std::vector<std::string> named;
    std::vector<std::string> taken;  // the codes taken: TAR1 (row 8) is always
  } cases[] = {
      {"SNA1,1 Oct\x01 2008,0,\"1,500\",200", {"row 7: SNA1: Fishing Year \"1 Oct<01> 2008" + damaged}, {"TAR1"}},
      {"SNA1,\x1B" "1 Oct 2008,0,1500,200", {"row 7: SNA1: Fishing Year \"<1B>1 Oct 2008" + damaged}, {"TAR1"}},
      {"SNA1, 1 Oct 2008\x7F ,0,1500,200", {"row 7: SNA1: Fishing Year \"1 Oct 2008<7F>" + damaged}, {"TAR1"}},
      {"SNA1,01/10/2008\x1A 00:00,0,1500,200", {"row 7: SNA1: Fishing Year \"01/10/2008<1A> 00:00" + damaged},
       {"TAR1"}},
      // A byte in place of one of the year's characters, or of another year's.
      {"SNA1,1 Oct\t2008,0,1500,200", {"row 7: SNA1: Fishing Year \"1 Oct<09>2008" + damaged}, {"TAR1"}},
      {"SNA1,1 Oct 200\x01,0,1500,200", {"row 7: SNA1: Fishing Year \"1 Oct 200<01>" + damaged}, {"TAR1"}},
      {"SNA1,1 Oct 2007\x01,0,1500,200", {"row 7: SNA1: Fishing Year \"1 Oct 2007<01>" + damaged}, {"TAR1"}},
      // Without figures, without a code, with a byte in its code too; a UTF-8 file's code as stored.
      {"SNA1,1 Oct\x01 2008,0,0,0", {"row 7: SNA1: Fishing Year \"1 Oct<01> 2008" + damaged}, {"TAR1"}},
      {",1 Oct\x01 2008,0,1500,200", {"row 7: Fishing Year \"1 Oct<01> 2008" + damaged}, {"TAR1"}},
      {"S\x1BNA1,1 Oct\x01 2008,0,1500,200", {"row 7: S<1B>NA1: Fishing Year \"1 Oct<01> 2008" + damaged}, {"TAR1"}},
      {"K\xC3\xA9R1,1 Oct\x7F 2008,0,1500,200", {"row 7: K\xE9R1: Fishing Year \"1 Oct<7F> 2008" + damaged},
       {"TAR1"}},
      // A tab, a vertical tab or a form feed beside the year is white space, as beside a code or a figure.
      {"SNA1,\t1 Oct 2008\t,0,1500,200", {}, {"SNA1", "TAR1"}},
      {"SNA1,\v1 Oct 2008\f,0,1500,200", {}, {"SNA1", "TAR1"}},
      {"SNA1,1 Oct 2007,0,1500,200", {}, {"TAR1"}},
      {"SNA1\x01,1 Oct 2007,0,1500,200", {}, {"TAR1"}},  // another year's cells are not read
  };
  for (const auto& c : cases) {
    const auto [report, stocks, notImported] =
        Read(FishServeText("1234567", c.row + "\r\nTAR1,1 Oct 2008,0,5,1\r\n"));
    EXPECT_TRUE(report.stop.empty()) << c.row;
    std::vector<std::string> taken;
    for (const FishServeStock& stock : stocks) taken.push_back(stock.stock);
    EXPECT_EQ(taken, c.taken) << c.row;
    EXPECT_EQ(notImported, c.named) << c.row;
  }
}

// The reading asks before each row past the header whether it stops there:
// a stop leaves that row and every row after it unread, neither taken nor
// named, and nothing more is asked.
TEST(FishServeReport, AStopEndsTheReadingBeforeTheRowItComesAt) {
  const std::string text = FishServeText("1234567", "SNA1,1 Oct 2008,0,10,1\r\nGUR1,1 Oct 2008,0,5,1,x\r\n"
                                                    "TAR1,1 Oct 2008,0,5,1\r\nHAK1,1 Oct 2008,0,x,1\r\n");
  for (size_t stopAt = 6; stopAt <= 9; ++stopAt) {
    std::vector<size_t> asked;
    const auto [report, stocks, notImported] = Read(text, [&](const CsvRow&, size_t index) {
      asked.push_back(index);
      return index == stopAt;
    });
    ASSERT_TRUE(report.stop.empty());
    std::vector<size_t> expected;
    for (size_t index = 6; index <= stopAt; ++index) expected.push_back(index);
    EXPECT_EQ(asked, expected) << "stop at row " << stopAt;
    EXPECT_EQ(stocks.size(), size_t{stopAt > 6} + size_t{stopAt > 8}) << "stop at row " << stopAt;
    EXPECT_EQ(notImported.size(), size_t{stopAt > 7}) << "stop at row " << stopAt;
  }
}

// A row of the year with figures but a blank stock cell would be stored as
// a stock without a code: it is named, and nothing is taken from it. A tab or
// a no-break space (0xA0) is as blank as a blank.
TEST(FishServeReport, ARowOfTheYearWithABlankStockCellIsNamed) {
  const struct {
    const char* row;
    std::vector<std::string> named;
  } cases[] = {
      {",1 Oct 2008,0,100,5", {"row 7: its stock cell is blank"}},
      {"   ,01/10/2008,0,0,5", {"row 7: its stock cell is blank"}},
      {"\"\",1 Oct 2008,100,1.5e3,0", {"row 7: its stock cell is blank"}},
      {"\t,1 Oct 2008,0,100,5", {"row 7: its stock cell is blank"}},
      {"\xA0,1 Oct 2008,0,100,5", {"row 7: its stock cell is blank"}},
      {" \t\xA0 ,01/10/2008,0,0,5", {"row 7: its stock cell is blank"}},
      {",1 Oct 2008,0,0,0", {}},
      {",1 Oct 2007,0,100,5", {}},
  };
  for (const auto& c : cases) {
    const auto [report, stocks, notImported] =
        Read(FishServeText("1234567", std::string(c.row) + "\r\nSNA1,1 Oct 2008,0,10,1\r\n"));
    EXPECT_TRUE(report.stop.empty()) << c.row;
    ASSERT_EQ(stocks.size(), 1u) << c.row;
    EXPECT_EQ(stocks[0].stock, "SNA1") << c.row;
    EXPECT_EQ(notImported, c.named) << c.row;
  }
}

TEST(FishServeReport, FinRowAndRecognition) {
  const struct {
    std::string text;
    std::string fin;
    std::vector<std::string> stop;
  } cases[] = {
      {Report("8123456,Some Client", "SNA1,1 Oct 2008,1,2,3\n"), "8123456", {}},
      {Report("8000000,Some Client", "SNA1,1 Oct 2008,1,2,3\n"), "", {"Not in standard form", "Cannot find 'Client Number'"}},
      {Report("Client Number,123456", "SNA1,1 Oct 2008,1,2,3\n"), "",
       {"Not in standard form", "The FIN '123456' is not 7 digits"}},
      // Quoted in the file's encoding: Windows-1252, then UTF-8.
      {Report("Client Number,12345\xE9", "SNA1,1 Oct 2008,1,2,3\n"), "",
       {"Not in standard form", "The FIN '12345\xE9' is not 7 digits"}},
      {Report("Client Number,12345\xC3\xA9", "SNA1,1 Oct 2008,1,2,3\n"), "",
       {"Not in standard form", "The FIN '12345\xE9' is not 7 digits"}},
      {Report("Client Number,12345\x1B" "67", "SNA1,1 Oct 2008,1,2,3\n"), "",
       {"Not in standard form", "The FIN '12345<1B>67' is not 7 digits"}},
      {Report("Client Number,,1234567", "SNA1,1 Oct 2008,1,2,3\n"), "",
       {"Not in standard form", "The FIN 'Client Number' is not 7 digits"}},
      {"ACE Register Report\n1\n2\n3\n4\n5\n", "",
       {"Not in standard form", "First line needs to contain 'ACE Register Report'", "It is ACE Register Report"}},
      // A header row that runs over lines, or has a stray quote, holds rows or columns not its own.
      {"ACE Register Report\nx\nClient Number,1234567\nName\n\n"
       "Stock,Fishing Year,In-season TAC ACE,\"Total ACE,Reported Catch\nSNA1,1 Oct 2008,0,10,1\n"
       "HAK1,1 Oct 2008,0,\"8,5\nTAR1,1 Oct 2008,0,7,1\n",
       "",
       {"Cannot find column Headers",
        "Lines 6-8: Stock,Fishing Year,In-season TAC ACE,\"Total ACE,Reported Catch\xB6SNA1,1 Oct 2008,0,10,1\xB6"
        "HAK1,1 Oct 2008,0,\"8,5 (a double quote joins its lines into one row: none of it is read)"}},
      {"ACE Register Report\nx\nClient Number,1234567\nName\n\n"
       "Stock,Fishing \"Year,In-season\" TAC ACE,Total ACE,Reported Catch\nSNA1,1 Oct 2008,0,10,1\n",
       "",
       {"Cannot find column Headers", "Line 6: Stock,Fishing \"Year,In-season\" TAC ACE,Total ACE,Reported Catch "
                                      "(a double quote stands inside a cell: none of it is read)"}},
      // A header that leaves a quote open is its first line alone, two columns in one cell.
      {"ACE Register Report\nx\nClient Number,1234567\nName\n\n"
       "Stock,Fishing Year,In-season TAC ACE,\"Total ACE,Reported Catch\nSNA1,1 Oct 2008,0,1500,\nTAR1,1 Oct 2008,0,300,\n",
       "",
       {"Cannot find column Headers", "Line 6: Stock,Fishing Year,In-season TAC ACE,\"Total ACE,Reported Catch (a "
                                      "double quote opened in it is never closed)"}},
      {"ACE Register Report\nx\nClient Number,1234567\nName\n\n"
       "Stock,Fishing Year,In-season TAC ACE,\"Total ACE,Reported Catch\"\nSNA1,1 Oct 2008,0,1500\n",
       "",
       {"Cannot find column Headers", "Line 6: Stock,Fishing Year,In-season TAC ACE,\"Total ACE,Reported Catch\" "
                                      "(\"Total ACE\" and \"Reported Catch\" are in one cell)"}},
      {"ACE Register Report\nx\nClient Number,1234567\nName\n\n"
       "Stock,\"Fishing Year, Total ACE\",In-season TAC ACE,Reported Catch\nSNA1,1 Oct 2008,1500,3\n",
       "",
       {"Cannot find column Headers", "Line 6: Stock,\"Fishing Year, Total ACE\",In-season TAC ACE,Reported Catch "
                                      "(\"Fishing Year\" and \"Total ACE\" are in one cell)"}},
      // Two stray quotes join lines into fewer rows than a report has: the refusal says so.
      {"ACE Register Report\nx\nClient Number,1234567\n\"Name\n\nStock,Fishing Year\",Total ACE\n", "",
       {"Not in standard form", "Lines 4-6: \"Name\xB6\xB6Stock,Fishing Year\",Total ACE (a double quote joins its "
                                "lines into one row: none of it is read)"}},
  };
  for (const auto& c : cases) {
    const auto report = ReadFishServeReport(c.text);
    EXPECT_EQ(report.stop, c.stop) << c.text;
    if (c.stop.empty()) {
      EXPECT_EQ(report.fin, c.fin);
    }
  }
}

TEST(FishServeReport, MissingColumnsAreAllNamed) {
  const std::string text =
      "ace register report\nx\nClient Number,1234567\nName\n\nStock,Year,Total ACE\nSNA1,1 Oct 2008,5\n";
  const auto report = ReadFishServeReport(text);
  EXPECT_EQ(report.stop, (std::vector<std::string>{"Fishserve Data Import, No 'Fishing Year' in header.",
                                                   "Fishserve Data Import, No 'Reported Catch' in header.",
                                                   "Aborting further processing"}));
  EXPECT_EQ(report.errorLog.size(), 2u);
}

// The whole import, FishServeData, in a data folder.
class FishServeRun : public testing::ImportFolder {};

// The box of a file read empty names it, and the file chosen after it; the
// notes keep that box; a single file's is not noted.
TEST_F(FishServeRun, NoFileChosenOrAFileReadEmptyStopsWithItsBox) {
  FishServeData();
  EXPECT_EQ(titles, std::vector<std::string>{"Select CSV File from FishServe"});
  chosen = {file("blank.csv", " \r\n\n  "), path("missing.csv")};
  FishServeData();
  chosen = {path("missing.csv")};
  FishServeData();
  const std::vector<std::string> unread = {"Couldn't read file", "If you have it Open in Excel - please close it",
                                           "Then Try again"};
  std::vector<std::vector<std::string>> told = {{"No Files selected - aborting"}, unread, unread};
  told[1].insert(told[1].end(), {"Not imported: the file " + path("blank.csv"), "Not imported either:",
                                 path("missing.csv")});
  told[2].push_back("Not imported: the file " + path("missing.csv"));
  EXPECT_EQ(boxes, told);
  std::string noted = "\r\n14/12/2026 09:30:15 Update data from FishServe CSV File \r\n";
  for (const std::string& line : told[1]) noted += line + "\r\n";
  EXPECT_EQ(read("UpdNotes.TXT"), noted);
  EXPECT_EQ(stockWindowStarts(0), 0);
}

// The file stops the run before it is read whole or split into cells; the
// box names it, nothing is written.
TEST_F(FishServeRun, AFileTooLargeTooWideOrNotTextIsRefusedByName) {
  storeClient("1234567", "Northern Catch Company");
  const std::string stocks = "SNA1,1 Oct 2008,10,20,30\r\n";
  struct Case {
    const char* what;
    std::string name;
    std::string text;
    int64_t size;  // the file is made this long (zeros after the text); 0: as the text is
    std::string why;
  };
  const Case cases[] = {
      {"over 64 MB", "large.csv", testing::FishServeText("1234567", stocks), (int64_t{64} << 20) + 1,
       "It is larger than 64 MB"},
      {"257 cells on a line", "wide.csv", testing::FishServeText("1234567", stocks + std::string(256, ',') + "x\r\n"),
       0, "Line 8 has more than 256 cells"},
      {"a NUL byte in a stock code", "nul.csv",
       testing::FishServeText("1234567", std::string("SN\0A1,1 Oct 2008,10,20,30\r\n", 26)), 0,
       "It holds NUL bytes: it is not a text file"},
  };
  for (const Case& c : cases) {
    boxes.clear();
    chosen = {file(c.name, c.text)};
    if (c.size) std::filesystem::resize_file(path(c.name), static_cast<uintmax_t>(c.size));
    FishServeData();
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{"Not imported: " + path(c.name), c.why}})) << c.what;
  }
  EXPECT_FALSE(exists("A1234567.dbf"));
  EXPECT_FALSE(exists("UpdNotes.TXT"));

  boxes.clear();
  chosen = {file("widest.csv", testing::FishServeText("1234567", stocks + std::string(255, ',') + "x\r\n"))};
  FishServeData();
  EXPECT_TRUE(exists("A1234567.dbf")) << "256 cells are read";

  // The largest file taken: its text, then blanks to exactly 64 MB.
  std::filesystem::remove(path("A1234567.dbf"));
  boxes.clear();
  std::string largest = testing::FishServeText("1234567", stocks);
  largest.resize(static_cast<size_t>(kMostImportFileBytes), ' ');
  chosen = {file("largest.csv", largest)};
  largest = {};
  FishServeData();
  EXPECT_EQ(std::filesystem::file_size(path("largest.csv")), uintmax_t{64} << 20);
  EXPECT_EQ(firstLines(), std::vector<std::string>{}) << "a file of exactly 64 MB is read";
  EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 20 30 0 10 T"});
}

// What a message shows of a file's text is cut to 200 characters.
TEST_F(FishServeRun, LongFileTextIsShownCut) {
  storeClient("1234567", "Northern Catch Company");
  chosen = {file("report.csv", std::string(5000, 'x') + "\r\n")};
  FishServeData();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(boxes[0].size(), 4u);
  EXPECT_EQ(boxes[0][2], "It is " + std::string(197, 'x') + "...");
  boxes.clear();
  chosen = {file("report.csv", testing::FishServeText("1234567", "SNA1,1 Oct 2008,10,20,30\r\n" +
                                                                     std::string(300, 'y') + ",1,2,3,4,5\r\n"))};
  FishServeData();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().back(), "row 8: " + std::string(197, 'y') + "... (its cells do not match the header)");
}

TEST_F(FishServeRun, MissingColumnsAreLoggedAndShownBeforeAnythingIsWritten) {
  chosen = {file("report.csv", "ACE Register Report\nx\nClient Number,1234567\nName\n\nStock,Total ACE\nSNA1,5\n")};
  FishServeData();
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{{"Fishserve Data Import, No 'Fishing Year' in header.",
                                                           "Fishserve Data Import, No 'Reported Catch' in header.",
                                                           "Aborting further processing",
                                                           "Not imported: the file " + path("report.csv")}}));
  EXPECT_NE(read("Varnholt.PRN").find("Fishserve Data Import, No 'Reported Catch' in header."), std::string::npos);
  EXPECT_FALSE(exists("A1234567.dbf"));
}

TEST_F(FishServeRun, TheCatchRisesButNeverFallsAndRowsOfTheWrongLengthAreShown) {
  storeClient("1234567", "Northern Catch Company");
  const struct {
    const char* reported;
    const char* stored;
  } cases[] = {{"300", "SNA1 1000 500 0 30 T"}, {"\"1,700\"", "SNA1 1000 1700 0 30 T"}};
  for (const auto& c : cases) {
    storeStocks("1234567", {{"SNA1", 100, 500, 0}});
    boxes.clear();
    chosen = {file("report.csv", FishServeText("1234567", std::string("SNA1,1 Oct 2008,30,1000,") + c.reported +
                                                              "\r\nBCO2,1 Oct 2008,1,1,1,1\r\n"))};
    FishServeData();
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{c.stored}) << c.reported;
    EXPECT_EQ(boxes.back(), (std::vector<std::string>{"Rows not imported from " + path("report.csv"),
                                                      "row 8: BCO2 (its cells do not match the header)"}));
    std::filesystem::remove(path("A1234567.dbf"));
  }
}

// A figure its field does not hold, or written with an exponent, leaves its
// row, named with the value; the rows around it are written.
TEST_F(FishServeRun, AFigureTheFieldDoesNotHoldOrWithAnExponentLeavesItsRowNamed) {
  storeClient("1234567", "Northern Catch Company");
  const std::string huge = "1" + std::string(400, '0'), nines = std::string(309, '9');
  const std::string hugeShown = huge.substr(0, 197) + "...";
  const struct {
    std::string row;     // TAC ACE, total ACE, catch of SNA1
    std::string stored;  // SNA1's record; "" when none
    std::string named;   // the line naming row 7; "" when none
  } cases[] = {
      // Quoted as the file writes them, however many digits they have.
      {"0," + huge + ",0", "", "row 7: SNA1: ACE " + hugeShown + " does not fit"},
      {"0," + nines + ",0", "", "row 7: SNA1: ACE " + nines.substr(0, 197) + "... does not fit"},
      {"0,-" + huge + ",5", "", "row 7: SNA1: ACE -" + huge.substr(0, 196) + "... does not fit"},
      {"0,10," + huge, "", "row 7: SNA1: Catch " + hugeShown + " does not fit"},
      {huge + ",10,0", "", "row 7: SNA1: TAC ACE " + hugeShown + " does not fit"},
      {"0,1" + std::string(308, '0') + ",0", "", "row 7: SNA1: ACE 1" + std::string(196, '0') + "... does not fit"},
      {"0,12345678901234567,0", "", "row 7: SNA1: ACE 12345678901234567 does not fit"},
      {"0,1000000000000000000000,0", "", "row 7: SNA1: ACE 1000000000000000000000 does not fit"},
      {"0,9999999999,0", "SNA1 9999999999 0 0 0 T", ""},
      {"0,12000000000,0", "", "row 7: SNA1: ACE 12000000000 does not fit"},
      {"0,\"12,000,000,000\",0", "", "row 7: SNA1: ACE 12000000000 does not fit"},
      {"0,9999999999.5,0", "", "row 7: SNA1: ACE 9999999999.5 does not fit"},
      {"0,-1000000000,5", "", "row 7: SNA1: ACE -1000000000 does not fit"},
      {"0,-999999999,5", "SNA1 -999999999 5 0 0 T", ""},
      {"10000000000,10,0", "", "row 7: SNA1: TAC ACE 10000000000 does not fit"},
      {"0,10,10000000000", "", "row 7: SNA1: Catch 10000000000 does not fit"},
      {"0,10,-10000000000", "SNA1 10 0 0 0 T", ""},  // below the stored catch: not written, so not checked
      {"0,1.5e3,0", "", "row 7: SNA1: ACE 1.5e3 is written with an exponent"},
      {"0,1500,1E6", "", "row 7: SNA1: Catch 1E6 is written with an exponent"},
      {"2e2,1500,0", "", "row 7: SNA1: TAC ACE 2e2 is written with an exponent"},
      {"0,12kg,3east", "", "row 7: SNA1: ACE \"12kg\" is not a number"},
      {"0,\"1 000\",0", "", "row 7: SNA1: ACE \"1 000\" is not a number"},
      {"0,1'000,0", "", "row 7: SNA1: ACE \"1'000\" is not a number"},
      {"0,1\xA0" "000,0", "", "row 7: SNA1: ACE \"1\xA0" "000\" is not a number"},
      {"0,\"8,5\",0", "", "row 7: SNA1: ACE \"8,5\" is not a number"},
      {"x,10,0", "", "row 7: SNA1: TAC ACE \"x\" is not a number"},
      {"0,10,1-", "", "row 7: SNA1: Catch \"1-\" is not a number"},
      // A control byte in a figure, shown as its code.
      {"0,1\x01" "500,0", "", "row 7: SNA1: ACE \"1<01>500\" is not a number"},
      {"\x1B,10,0", "", "row 7: SNA1: TAC ACE \"<1B>\" is not a number"},
      {"0,10,5\x7F", "", "row 7: SNA1: Catch \"5<7F>\" is not a number"},
      // Quoted as the file's own encoding reads it: this file is UTF-8.
      {"0,12\xE2\x82\xAC,0", "", "row 7: SNA1: ACE \"12\x80\" is not a number"},
      {" ,10,\t", "SNA1 10 0 0 0 T", ""},  // a blank figure is 0
  };
  for (const auto& c : cases) {
    boxes.clear();
    std::filesystem::remove(path("A1234567.dbf"));
    chosen = {file("report.csv", FishServeText("1234567", "SNA1,1 Oct 2008," + c.row +
                                                              "\r\nGUR1,1 Oct 2008,0,40,4\r\n"))};
    FishServeData();
    std::vector<std::string> stored = {"GUR1 40 4 0 0 T"};
    if (!c.stored.empty()) stored.push_back(c.stored);
    EXPECT_EQ(stockRecords("1234567"), stored) << c.row;
    const std::vector<std::vector<std::string>> named = {{"Rows not imported from " + path("report.csv"), c.named}};
    EXPECT_EQ(boxes, !c.named.empty() ? named : std::vector<std::vector<std::string>>{}) << c.row;
  }
}

// The STOCK field keeps 10 characters: a longer code, stored cut, would land
// on another stock. Its row is named and not written; the rows around it are.
// A figure with more digits than a double keeps is stored rounded once,
// from the digits written, never first to the nearest double.
TEST_F(FishServeRun, AFigurePastADoublesDigitsIsRoundedOnceFromItsDigits) {
  storeClient("1234567", "Northern Catch Company");
  chosen = {file("report.csv", FishServeText("1234567",
                                             "SNA1,1 Oct 2008,0.49999999999999999,7.49999999999999999,"
                                             "1500.4999999999999\r\n"
                                             "TAR1,1 Oct 2008,\"1,500.4999999999999\",0.5,0.49999999999999999\r\n"))};
  FishServeData();
  EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"SNA1 7 1500 0 0 T", "TAR1 1 0 0 1500 T"}));
}

TEST_F(FishServeRun, ACodeLongerThanTheStockFieldIsNamedAndNotWritten) {
  storeClient("1234567", "Northern Catch Company");
  const std::string tooLong = ": the code is longer than the 10 characters a stock code keeps";
  const std::string oneMore = "... (1 more character)" + tooLong;
  const struct {
    const char *first, *second;
    std::vector<std::string> stored;
    std::vector<std::string> named;
  } cases[] = {
      {"ABCDEFGHIJK", "ABCDEFGHIJL", {}, {"row 7: ABCDEFGHIJ" + oneMore, "row 8: ABCDEFGHIJ" + oneMore}},
      {"ABCDEFGHIJ", "ABCDEFGHIJK", {"ABCDEFGHIJ 100 1 0 0 T"}, {"row 8: ABCDEFGHIJ" + oneMore}},
      {"ABCDEFGHIJK", "ABCDEFGHIJ", {"ABCDEFGHIJ 200 2 0 0 T"}, {"row 7: ABCDEFGHIJ" + oneMore}},
      {"ABCDEFGHIJKL", "SNA1", {"SNA1 200 2 0 0 T"},
       {"row 7: ABCDEFGHIJ... (2 more characters)" + tooLong}},
      {"ABCDEFGHIJ", "SNA1", {"ABCDEFGHIJ 100 1 0 0 T", "SNA1 200 2 0 0 T"}, {}},
  };
  for (const auto& c : cases) {
    boxes.clear();
    std::filesystem::remove(path("A1234567.dbf"));
    chosen = {file("report.csv", FishServeText("1234567", std::string(c.first) + ",1 Oct 2008,0,100,1\r\n" +
                                                              c.second + ",1 Oct 2008,0,200,2\r\n"))};
    FishServeData();
    EXPECT_EQ(stockRecords("1234567"), c.stored) << c.first << " " << c.second;
    std::vector<std::vector<std::string>> named;
    if (!c.named.empty()) named.push_back({"Rows not imported from " + path("report.csv")});
    if (!c.named.empty()) named[0].insert(named[0].end(), c.named.begin(), c.named.end());
    EXPECT_EQ(boxes, named) << c.first << " " << c.second;
  }
}

// A double quote left open to the end of the report costs only the row it
// opened in, named by its line (a row written on two lines before it, named
// by both, makes the line differ from the row); the rows after it are read
// and stored.
TEST_F(FishServeRun, AQuoteLeftOpenCostsOnlyItsOwnRowWhichIsNamed) {
  storeClient("1234567", "Northern Catch Company");
  const std::string never = " (a double quote opened in it is never closed)";
  for (const std::string row : {"\"HAK1,1 Oct 2008,0,8,5", "HAK1,\"8,5", "HAK1,1 Oct 2008,0,\"8,5",
                                "HAK1,1 Oct 2008,\"0,8,5\"\""}) {
    boxes.clear();
    std::filesystem::remove(path("A1234567.dbf"));
    chosen = {file("report.csv", FishServeText("1234567", "SNA1,1 Oct 2008,0,10,1\r\n"
                                                              "HPB1,\"1 Oct 2008\r\nnote\",0,40,4\r\n" +
                                                              row +
                                                              "\r\nTAR1,1 Oct 2008,0,20,2\r\n"
                                                              "BCO1,1 Oct 2008,0,\"2,000\",3\r\n"))};
    FishServeData();
    EXPECT_EQ(stockRecords("1234567"),
              (std::vector<std::string>{"BCO1 2000 3 0 0 T", "SNA1 10 1 0 0 T", "TAR1 20 2 0 0 T"}))
        << row;
    EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                         {"Rows not imported from " + path("report.csv"),
                          "lines 8-9: HPB1,\"1 Oct 2008\xB6note\",0,40,4 (a double quote joins its lines into one "
                          "row: none of it is read)",
                          "line 10: " + row + never}}))
        << row;
  }
}

// A stock code is read without the white space around it that a blank cell
// may hold (tabs, no-break spaces; in a UTF-8 file Unicode's spaces, each
// whole): it is the stock stored without it; a figure after such white space
// is read as after a blank.
TEST_F(FishServeRun, WhiteSpaceAroundACodeOrBeforeAFigureIsSkipped) {
  storeClient("1234567", "Northern Catch Company");
  for (const std::string row : {"SNA1\t,1 Oct 2008,5,1000,600", "\tSNA1,1 Oct 2008,5,1000,600",
                                "SNA1\xA0,1 Oct 2008,5,1000,600", "\"SNA1\v\f\",1 Oct 2008,5,1000,600",
                                "\xA0 SNA1\t ,1 Oct 2008,5,1000,600", "SNA1,1 Oct 2008,\t5,\t1000,\xA0" "600",
                                "SNA1,1 Oct 2008,\xA0 5, \t1000,\"\v600\"", "SNA1\xC2\xA0,1 Oct 2008,5,1000,600",
                                "\xE3\x80\x80SNA1\xE2\x80\xAF,1 Oct 2008,\xC2\xA0" "5,\xE2\x80\x89" "1000,"
                                "600\xEF\xBB\xBF"}) {
    boxes.clear();
    std::filesystem::remove(path("A1234567.dbf"));
    storeStocks("1234567", {{"SNA1", 100, 500, 0}});
    chosen = {file("report.csv", FishServeText("1234567", row + "\r\n"))};
    FishServeData();
    EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 1000 600 0 5 T"}) << row;
    EXPECT_EQ(firstLines(), std::vector<std::string>{"Existing data in file"}) << row;
  }
}

TEST_F(FishServeRun, ARowWithABlankStockCellIsNamedAndNoBlankStockIsStored) {
  storeClient("1234567", "Northern Catch Company");
  chosen = {file("report.csv", FishServeText("1234567", ",1 Oct 2008,0,100,5\r\nSNA1,1 Oct 2008,0,10,1\r\n"))};
  FishServeData();
  EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 10 1 0 0 T"});
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                       {"Rows not imported from " + path("report.csv"), "row 7: its stock cell is blank"}}));
}

// A new client's name goes into the files sent: its line breaks and other
// control characters are stored as blanks, and the user is told.
TEST_F(FishServeRun, ANewClientsNameIsStoredWithBlanksForItsLineBreaks) {
  answers["FIN :8765432 not set up"] = 2;
  std::string report = FishServeText("8765432", "SNA1,1 Oct 2008,0,10,1\r\n");
  report.replace(report.find("Northern Catch Company"), 22, "\"Smith\r\nJones\tLtd\"");
  chosen = {file("report.csv", report)};
  FishServeData();
  EXPECT_EQ(clients(), std::vector<std::string>{"8765432|Smith Jones Ltd"});
  EXPECT_EQ(boxes, (std::vector<std::vector<std::string>>{
                       {"FIN :8765432 not set up"},
                       {"Line breaks or control characters made blanks in the name for 8765432", "Smith Jones Ltd"}}));
  EXPECT_EQ(stockRecords("8765432"), std::vector<std::string>{"SNA1 10 1 0 0 T"});
}

TEST_F(FishServeRun, TwoReportsOfOneClientInARunEachClearTheMarksBefore) {
  storeClient("1234567", "Northern Catch Company");
  chosen = {file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,0,1000,10\r\nGUR1,1 Oct 2008,0,0,5\r\n")),
            file("two.csv", FishServeText("1234567", "BCO2,1 Oct 2008,0,80,1\r\n"))};
  FishServeData();
  EXPECT_EQ(stockRecords("1234567"),
            (std::vector<std::string>{"BCO2 80 1 0 0 T", "GUR1 0 5 0 0 F", "SNA1 1000 10 0 0 F"}));
  EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file",
                                                    "WARNING - Some items not updated for 1234567"}))
      << "the first file finds a new table; only the second's untouched record of no ACE is listed";
  EXPECT_NE(read("UpdNotes.TXT").find("File :" + path("one.csv") + "\r\nFile :" + path("two.csv") + "WARNING"),
            std::string::npos);
}

// A later file the run cannot read, or whose client's table it cannot open,
// ends the run there, its box saying why; the files imported before it keep
// their warnings and notes, and the stock window opens for them.
TEST_F(FishServeRun, TheFilesImportedBeforeALaterFileIsRefusedKeepTheirNotes) {
  storeClient("1234567", "Northern Catch Company");
  storeClient("5555555", "Southern Quota Ltd");
  const struct {
    const char* what;
    std::function<std::string()> later;  // the later file chosen
    std::string told;                    // the first line of its box
  } cases[] = {
      {"a file that cannot be read", [this] { return path("missing.csv"); }, "Couldn't read file"},
      {"a client whose table cannot be made",
       [this] {
         std::filesystem::create_directory(path("A5555555.dbf"));
         return file("two.csv", FishServeText("5555555", "TAR1,1 Oct 2008,0,9,1\r\n"));
       },
       "The stock table A5555555.dbf could not be made from the template ACECC.dbf."},
  };
  int started = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.clear();
    std::filesystem::remove(path("UpdNotes.TXT"));
    storeStocks("1234567", {{"SNA1", 1, 0, 0}, {"GUR1", 0, 40, 0}});
    chosen = {file("one.csv", FishServeText("1234567", "SNA1,1 Oct 2008,0,1000,10\r\n")), c.later()};
    FishServeData();
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file", c.told,
                                                      "WARNING - Some items not updated for 1234567"}));
    EXPECT_NE(read("UpdNotes.TXT").find("File :" + path("one.csv") + "WARNING - Some items not updated for 1234567"),
              std::string::npos)
        << read("UpdNotes.TXT");
    EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"GUR1 0 40 0 0 F", "SNA1 1000 10 0 0 T"}));
    EXPECT_EQ(stockWindowStarts(++started), started);
  }
}

}  // namespace
}  // namespace client
