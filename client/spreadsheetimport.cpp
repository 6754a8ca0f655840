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

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const auto end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

bool IsHeader(const CsvCells& row) {
  return row.size() > 1 && rt::Upper(row[0]).starts_with("STOCK");
}

double Cell(const CsvCells& row, size_t i) { return i < row.size() ? CellNumber(row[i]) : 0; }

}  // namespace

SpreadsheetSheet ReadSpreadsheet(const std::string& text) {
  SpreadsheetSheet sheet;
  const auto rows = CsvRows(text);
  if (rows.size() < kLeastRows || rows[0].empty() || CellNumber(rows[0][0]) < kLeastFin) {
    sheet.stop = {"Not in standard form", "First line needs to be FIN,Name",
                  "Second line is headers'Stock,ACE,Catch,Carry,TACCACE'",
                  "Third and subsequent lines contain Stock,ACE,Catch,Carry,TACCACE",
                  "Carry and TACCACE column may be left blank"};
    return sheet;
  }
  if (!IsSevenDigitFin(rows[0][0])) {
    sheet.stop = {"Not in standard form", "The FIN '" + ShownFileText(rows[0][0]) + "' is not 7 digits"};
    return sheet;
  }
  sheet.fin = rows[0][0];
  if (rows[0].size() > 1) sheet.newClientName = rows[0][1];
  const auto header = std::find_if(rows.begin(), rows.end(), IsHeader);
  if (header == rows.end()) {
    sheet.stop = {"Cannot find column Headers"};
    return sheet;
  }
  const auto lines = Lines(text);
  const auto listed = [&](size_t index) {
    return "Line " + std::to_string(index + 1) + ": " + ShownFileText(lines[index]);
  };
  // Cells past both the five columns and the header's have no column to go to.
  const size_t widest = std::max(kColumns, header->size());
  auto row = header + 1;
  for (; row != rows.end() && row->size() >= kLeastCells; ++row) {
    const size_t index = row - rows.begin();
    if (row->size() > widest) {
      sheet.notImported.push_back(listed(index));
      continue;
    }
    SpreadsheetStock stock{WithoutBlanks((*row)[0]), Cell(*row, 1), Cell(*row, 2), Cell(*row, 3), Cell(*row, 4)};
    if (!stock.stock.empty() && (stock.ace > 0 || stock.catchFigure > 0))
      sheet.stocks.push_back(std::move(stock));
    else if (!rt::AllTrim(lines[index]).empty())
      sheet.excluded.push_back(listed(index));
  }
  // The first shorter row ends the reading; stock rows after it are named.
  if (row != rows.end())
    for (++row; row != rows.end(); ++row)
      if (row->size() >= kLeastCells) sheet.excluded.push_back(listed(size_t(row - rows.begin())));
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
