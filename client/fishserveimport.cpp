#include "client/fishserveimport.h"

#include <algorithm>
#include <optional>

#include "client/clienttable.h"
#include "client/importframe.h"
#include "client/recordfile.h"
#include "library/util/problemreports.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"

namespace client {

namespace {

constexpr size_t kLeastRows = 7;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// "1 Oct 2008": the day without a leading zero, the month's first three letters.
std::string ShortYearText(rt::Date d) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return std::to_string(d.day()) + " " + kMonths[d.month() - 1] + " " + std::to_string(d.year());
}

std::optional<size_t> FindRow(const std::vector<CsvCells>& rows, auto matches) {
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].size() > 1 && matches(rows[i])) return i;
  return std::nullopt;
}

std::optional<size_t> FindColumn(const CsvCells& header, const std::string& text) {
  for (size_t i = 0; i < header.size(); ++i)
    if (Contains(header[i], text)) return i;
  return std::nullopt;
}

// Where the FIN stands: the "Client Number" row's second cell (its first when
// that is blank), else a first cell above eight million.
std::optional<std::pair<size_t, std::string>> FindFin(const std::vector<CsvCells>& rows) {
  if (auto row = FindRow(rows, [](const CsvCells& r) { return Contains(r[0], "Client Number"); })) {
    const CsvCells& r = rows[*row];
    return std::pair{*row, rt::AllTrim(r[1]).empty() ? r[0] : r[1]};
  }
  if (auto row = FindRow(rows, [](const CsvCells& r) { return CellNumber(r[0]) > 8000000; }))
    return std::pair{*row, rows[*row][0]};
  return std::nullopt;
}

// "row N: first cell", N counted from 1.
std::string RowName(size_t index, const CsvCells& row) {
  return "row " + std::to_string(index + 1) + ": " + ShownFileText(row[0]);
}

}  // namespace

bool IsSevenDigitFin(const std::string& text) { return text.size() == 7 && IsValidFin(text); }

FishServeReport ReadFishServeReport(const std::vector<CsvCells>& rows, rt::Date yearStart) {
  FishServeReport report;
  const std::string firstCell = rows.empty() || rows[0].empty() ? "" : rows[0][0];
  if (rows.size() < kLeastRows || !Contains(rt::Upper(firstCell), "ACE REGISTER REPORT")) {
    report.stop = {"Not in standard form", "First line needs to contain 'ACE Register Report'",
                   "It is " + ShownFileText(firstCell)};
    return report;
  }
  const auto fin = FindFin(rows);
  if (!fin) {
    report.stop = {"Not in standard form", "Cannot find 'Client Number'"};
    return report;
  }
  report.fin = rt::AllTrim(fin->second);
  if (!IsSevenDigitFin(report.fin)) {
    report.stop = {"Not in standard form", "The FIN '" + ShownFileText(fin->second) + "' is not 7 digits"};
    return report;
  }
  if (fin->first + 1 < rows.size() && !rows[fin->first + 1].empty()) report.newClientName = rows[fin->first + 1][0];

  const auto headerRow = FindRow(rows, [](const CsvCells& r) { return r[0] == "Stock"; });
  if (!headerRow || *headerRow == 0 || *headerRow + 1 >= rows.size()) {
    report.stop = {"Cannot find column Headers"};
    return report;
  }
  const CsvCells& header = rows[*headerRow];
  const auto year = FindColumn(header, "Fishing Year");
  const auto ace = FindColumn(header, "Total ACE");
  auto catchColumn = FindColumn(header, "Reported Catch");
  if (!catchColumn) catchColumn = FindColumn(header, "Catch Reported");
  if (!year) report.errorLog.push_back("Fishserve Data Import, No 'Fishing Year' in header.");
  if (!ace || *ace == 0) report.errorLog.push_back("Fishserve Data Import, No 'Total ACE' in header.");
  if (!catchColumn) report.errorLog.push_back("Fishserve Data Import, No 'Reported Catch' in header.");
  if (!report.errorLog.empty()) {
    report.stop = report.errorLog;
    report.stop.push_back("Aborting further processing");
    return report;
  }

  const std::string yearText = ShortYearText(yearStart), yearText2 = LongDate(yearStart);
  const size_t needed = std::max({*year, *ace, *catchColumn}) + 1;
  const size_t dataLength = rows[*headerRow + 1].size();
  const auto isStockRow = [&](const CsvCells& row) { return !row.empty() && row.size() >= dataLength; };
  size_t i = *headerRow + 1;
  for (; i < rows.size() && isStockRow(rows[i]); ++i) {
    const CsvCells& row = rows[i];
    if (row.size() != header.size() || row.size() < needed) {
      report.notImported.push_back(RowName(i, row) + " (its cells do not match the header)");
      continue;
    }
    if (!Contains(row[*year], yearText) && !Contains(row[*year], yearText2)) continue;
    FishServeStock stock{rt::AllTrim(row[0]), CellNumber(row[*ace]), CellNumber(row[*ace - 1]),
                         CellNumber(row[*catchColumn])};
    if (stock.ace > 0 || stock.catchFigure > 0) report.stocks.push_back(std::move(stock));
  }
  // The first shorter row ends the stock rows; stock rows after it are named.
  const size_t stop = i;
  for (++i; i < rows.size(); ++i)
    if (isStockRow(rows[i]))
      report.notImported.push_back(RowName(i, rows[i]) + " (after row " + std::to_string(stop + 1) +
                                   ", which ended the stock rows)");
  return report;
}

namespace {

// One report of the run: false when the run stops (its message shown).
bool ImportReport(ImportRun& run, const std::string& file, const std::string& text) {
  const FishServeReport report = ReadFishServeReport(CsvRows(text), BalanceYearStart());
  if (!report.errorLog.empty()) ErrLog(rt::ValueList(report.errorLog.begin(), report.errorLog.end()));
  if (!report.stop.empty()) {
    Tell(report.stop);
    return false;
  }
  if (!run.OpenFileClient(report.fin, report.newClientName)) return false;
  for (const FishServeStock& stock : report.stocks)
    run.WriteStock(stock.stock, {.ace = stock.ace, .catchFigure = stock.catchFigure, .tacAce = stock.tacAce,
                                 .catchOnlyWhenGreater = true});
  run.ListUntouched(report.fin, file, UntouchedListed::ZeroAceOnly);
  if (!report.notImported.empty()) {
    std::vector<std::string> lines = {"Rows not imported from " + file};
    lines.insert(lines.end(), report.notImported.begin(), report.notImported.end());
    Tell(lines);
  }
  run.CloseClient();
  return true;
}

}  // namespace

void FishServeData() { RunCsvImport(ImportKind::FishServe, "Select CSV File from FishServe", ImportReport); }

void RegisterFishServeProcedures() {
  rt::RegisterProcedure("FishServeData", [](rt::ValueList&) {
    FishServeData();
    return rt::Value();
  });
}

}  // namespace client
