#include "client/spreadsheetimport.h"

#include <algorithm>

#include "client/fishserveimport.h"
#include "client/importframe.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workareas.h"

namespace client {

namespace {

constexpr size_t kLeastRows = 4;
constexpr double kLeastFin = 8400000;
constexpr size_t kLeastCells = 3;
constexpr size_t kColumns = 5;  // stock, ACE, catch, carry, TAC ACE

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

bool IsHeader(const CsvRow& row) {
  return row.cells.size() > 1 && rt::Upper(row.cells[0]).starts_with("STOCK");
}

double Cell(const CsvCells& row, size_t i) { return i < row.size() ? CellNumber(row[i]) : 0; }

// How a message names a row: its own first line in the file, and its text.
std::string Listed(const CsvRow& row) {
  return "Line " + std::to_string(row.line) + ": " + ShownFileText(row.text);
}

}  // namespace

SpreadsheetSheet ReadSpreadsheet(const std::string& text) {
  SpreadsheetSheet sheet;
  const auto rows = CsvRowsWithLines(text);
  if (rows.size() < kLeastRows || rows[0].cells.empty() || CellNumber(rows[0].cells[0]) < kLeastFin) {
    sheet.stop = {"Not in standard form", "First line needs to be FIN,Name",
                  "Second line is headers'Stock,ACE,Catch,Carry,TACCACE'",
                  "Third and subsequent lines contain Stock,ACE,Catch,Carry,TACCACE",
                  "Carry and TACCACE column may be left blank"};
    return sheet;
  }
  const CsvCells& first = rows[0].cells;
  if (!IsSevenDigitFin(first[0])) {
    sheet.stop = {"Not in standard form", "The FIN '" + ShownFileText(first[0]) + "' is not 7 digits"};
    return sheet;
  }
  sheet.fin = first[0];
  if (first.size() > 1) sheet.newClientName = first[1];
  const auto header = std::find_if(rows.begin(), rows.end(), IsHeader);
  if (header == rows.end()) {
    sheet.stop = {"Cannot find column Headers"};
    return sheet;
  }
  // Cells past both the five columns and the header's have no column to go to.
  const size_t widest = std::max(kColumns, header->cells.size());
  auto row = header + 1;
  for (; row != rows.end() && row->cells.size() >= kLeastCells; ++row) {
    const CsvCells& cells = row->cells;
    if (cells.size() > widest) {
      sheet.notImported.push_back(Listed(*row));
      continue;
    }
    SpreadsheetStock stock{WithoutBlanks(cells[0]), Cell(cells, 1), Cell(cells, 2), Cell(cells, 3), Cell(cells, 4)};
    if (!stock.stock.empty() && (stock.ace > 0 || stock.catchFigure > 0))
      sheet.stocks.push_back(std::move(stock));
    else if (!rt::AllTrim(row->text).empty())
      sheet.excluded.push_back(Listed(*row));
  }
  // The first shorter row ends the reading; stock rows after it are named.
  if (row != rows.end())
    for (++row; row != rows.end(); ++row)
      if (row->cells.size() >= kLeastCells) sheet.excluded.push_back(Listed(*row));
  return sheet;
}

namespace {

// True when the STOCKS reference table knows `code`; the current work area stays.
bool StocksKnows(const std::string& code) {
  const int area = rt::Select(rt::Value("STOCKS"));
  if (area == 0) return false;
  rt::table::AreaScope inStocks(area);
  return rt::DbSeek(rt::Value(StockKey(code)), rt::Value(false));
}

// Shows `lines` after their title when there are any.
void TellAny(const std::string& title, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::vector<std::string> box = {title};
  box.insert(box.end(), lines.begin(), lines.end());
  Tell(box);
}

// One sheet of the run: false when the run stops (its message shown).
bool ImportSheet(ImportRun& run, const std::string& file, const std::string& text) {
  const SpreadsheetSheet sheet = ReadSpreadsheet(text);
  if (!sheet.stop.empty()) {
    Tell(sheet.stop);
    return false;
  }
  if (!run.OpenFileClient(sheet.fin, sheet.newClientName)) return false;
  std::vector<std::string> unknown;
  for (const SpreadsheetStock& stock : sheet.stocks) {
    if (!StocksKnows(stock.stock)) unknown.push_back(ShownFileText(stock.stock));
    run.WriteStock(stock.stock, {.ace = stock.ace, .catchFigure = stock.catchFigure, .tacAce = stock.tacAce,
                                 .carry = stock.carry});
  }
  run.ListUntouched(sheet.fin, file, UntouchedListed::All);
  TellAny("Stocks imported not found on file for " + sheet.fin, unknown);
  std::vector<std::string> excluded = sheet.excluded;
  excluded.insert(excluded.end(), sheet.notImported.begin(), sheet.notImported.end());
  TellAny("Lines excluded from file for " + sheet.fin, excluded);
  run.CloseClient();
  return true;
}

}  // namespace

void SpreadsheetData() { RunCsvImport(ImportKind::Spreadsheet, "Select CSV File from Spreadsheet", ImportSheet); }

void RegisterSpreadsheetProcedures() {
  rt::RegisterProcedure("SpreadsheetData", [](rt::ValueList&) {
    SpreadsheetData();
    return rt::Value();
  });
}

}  // namespace client
