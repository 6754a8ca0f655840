#include "client/spreadsheetimport.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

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

// A stock cell's code: without white space at its ends, nor any blank.
std::string StockCode(std::string_view cell, CsvEncoding encoding) {
  std::string code(TrimmedCell(cell, encoding));
  std::erase(code, ' ');
  return code;
}

bool IsHeader(const CsvRow& row) {
  return row.cells.size() > 1 && rt::Upper(row.cells[0]).starts_with("STOCK");
}

std::string_view CellText(const CsvCells& row, size_t i) { return i < row.size() ? row[i] : std::string_view(); }

// "Line N: ", N the row's own first line in the file.
std::string LineName(size_t line) { return "Line " + std::to_string(line) + ": "; }

// How a message names a row: its line and its text.
std::string Listed(const CsvRow& row) { return LineName(row.line) + ShownFileText(row.text, row.encoding); }

}  // namespace

SpreadsheetSheet ReadSpreadsheet(std::string_view text) {
  SpreadsheetSheet sheet;
  sheet.encoding = DetectCsvEncoding(text);
  const auto first = CsvRowAt(text, 0, sheet.encoding);
  const bool tooFewRows = !CsvRowAt(text, kLeastRows - 1, sheet.encoding);
  const bool finFirst = !tooFewRows && !first->cells.empty() && CellNumber(first->cells[0]) >= kLeastFin;
  if (!finFirst || !IsSevenDigitFin(first->cells[0])) {
    // Double quotes that join lines make fewer rows of them, or take the FIN's cell.
    if (auto joined = FirstRowOverLines(text, tooFewRows ? kLeastRows : 1, sheet.encoding))
      sheet.stop = {"Not in standard form", JoinedLinesNote(*joined, "Line")};
    else if (!finFirst)
      sheet.stop = {"Not in standard form", "First line needs to be FIN,Name",
                    "Second line is headers'Stock,ACE,Catch,Carry,TACCACE'",
                    "Third and subsequent lines contain Stock,ACE,Catch,Carry,TACCACE",
                    "Carry and TACCACE column may be left blank"};
    else
      sheet.stop = {"Not in standard form",
                    "The FIN '" + ShownFileText(first->cells[0], sheet.encoding) + "' is not 7 digits"};
    return sheet;
  }
  const CsvCells& cells = first->cells;
  sheet.fin = cells[0];
  if (cells.size() > 1) sheet.newClientName = StoredTextOf(cells[1], sheet.encoding);
  const auto header = FindCsvRow(text, [](size_t, const CsvRow& row) { return IsHeader(row); }, sheet.encoding);
  if (!header) {
    sheet.stop = {"Cannot find column Headers"};
    return sheet;
  }
  if (auto damaged = DamagedHeaderNote(header->row)) {
    sheet.stop = {"Cannot find column Headers", *damaged};
    return sheet;
  }
  sheet.headerRow = header->index;
  // Cells past both the five columns and the header's have no column to go to.
  sheet.widest = std::max(kColumns, header->row.cells.size());
  return sheet;
}

void ReadSpreadsheetStocks(std::string_view text, const SpreadsheetSheet& sheet,
                           const std::function<void(const SpreadsheetStock&)>& take, SheetRowsLeft& left,
                           const CsvStop& stops) {
  bool ended = false;                  // a row of fewer cells ended the reading
  std::optional<std::string> endNote;  // how that row is named, until a row after it is
  bool endBlank = false;               // that row's cells are blank: it goes unnamed with none after it
  const auto named = [&](NamedRows& rows, std::string line) {
    if (endNote) left.excluded.add(*std::exchange(endNote, std::nullopt));
    rows.add(std::move(line));
  };
  const auto blank = [&](std::span<const std::string> cells) {
    return std::ranges::all_of(cells, [&](const std::string& cell) { return IsBlankCell(cell, sheet.encoding); });
  };
  size_t i = 0;
  ForEachCsvRow(text, [&](const CsvRow& row) {
    const CsvCells& cells = row.cells;
    const size_t index = i++;
    if (index <= sheet.headerRow) return true;
    if (stops && stops(row, index)) return false;
    if (row.unclosedQuote) {
      named(left.notImported, UnclosedQuoteNote(row, "Line"));
    } else if (RunsOverLines(row)) {
      named(left.notImported, JoinedLinesNote(row, "Line"));
    } else if (row.strayQuote) {
      named(left.notImported, StrayQuoteNote(row, "Line"));
    } else if (ended) {
      // The first shorter row ends the reading; a row after it with a cell
      // past its first that is not blank (a figure) is named, whatever its width.
      if (cells.size() > 1 && !blank(std::span(cells).subspan(1))) named(left.excluded, Listed(row));
    } else if (cells.size() < kLeastCells) {
      ended = true;
      endBlank = blank(cells);
      const std::string text =
          IsBlankCell(row.text, sheet.encoding) ? "(an empty line)" : ShownFileText(row.text, row.encoding);
      endNote = LineName(row.line) + text + " (fewer than " + std::to_string(kLeastCells) +
                " cells: the stock rows end here)";
    } else if (cells.size() > sheet.widest) {
      named(left.notImported, Listed(row));
    } else {
      const StoredText stored = StoredCodeOf(StockCode(cells[0], sheet.encoding), sheet.encoding);
      const std::string& code = stored.text;
      const FigureCell figureCells[] = {{"ACE", CellText(cells, 1)}, {"Catch", CellText(cells, 2)},
                                        {"Carry", CellText(cells, 3)}, {"TAC ACE", CellText(cells, 4)}};
      CellFigure figures[std::size(figureCells)];
      const auto unread = ReadFigureCells(code, figureCells, sheet.encoding, figures);
      const auto& [ace, catchFigure, carry, tacAce] = figures;
      const bool taken = !code.empty() && (ace.value > 0 || catchFigure.value > 0);
      if (!code.empty() && unread)
        named(left.notImported, LineName(row.line) + *unread);
      else if (taken && !stored.changed.empty())
        named(left.notImported, LineName(row.line) + UnstorableCodeNote(stored.changed));
      else if (taken)
        take({code, ace.value, catchFigure.value, carry.value, tacAce.value, row.line,
              {ace.written, catchFigure.written, tacAce.written, carry.written}});
      else if (!rt::AllTrim(row.text).empty())
        named(left.excluded, Listed(row));
    }
    return true;
  }, sheet.encoding);
  // A row of a code or a figure ends the stock rows named, even with none after it.
  if (endNote && !endBlank) left.excluded.add(*endNote);
}

namespace {

// True when the STOCKS reference table knows `code`; the current work area stays.
bool StocksKnows(const std::string& code) {
  const int area = rt::Select(rt::Value("STOCKS"));
  if (area == 0) return false;
  rt::table::AreaScope inStocks(area);
  return rt::DbSeek(rt::Value(StockKey(code)), rt::Value(false));
}

// One sheet of the run: false when the run stops (a refusal given to
// ImportRun::Refuse).
bool ImportSheet(ImportRun& run, const std::string& file, const std::string& text) {
  const SpreadsheetSheet sheet = ReadSpreadsheet(text);
  if (!sheet.stop.empty()) {
    run.Refuse(sheet.stop);
    return false;
  }
  if (!run.OpenFileClient(sheet.fin, sheet.newClientName)) return false;
  NamedRows unknown, replacing;
  SheetRowsLeft left;
  // The program's end stops the reading before the next row, whatever it holds.
  const auto stops = [&](const CsvRow& row, size_t) {
    if (!ProgramEnding()) return false;
    const std::string code =
        row.cells.empty() ? "" : StoredTextOf(StockCode(row.cells[0], sheet.encoding), sheet.encoding).text;
    return run.StopsBefore("FIN " + sheet.fin + ", line " + std::to_string(row.line) +
                           (code.empty() ? "" : " (" + QuotedCode(code) + ")"));
  };
  ReadSpreadsheetStocks(text, sheet, [&](const SpreadsheetStock& stock) {
    const ImportedFigures figures = {.ace = stock.ace, .catchFigure = stock.catchFigure, .tacAce = stock.tacAce,
                                     .carry = stock.carry, .exact = stock.written};
    const ImportRun::StockWrite written = run.WriteStock(stock.stock, RoundedAsWritten(figures, run.figureSizes()));
    if (written.refused) {
      left.notImported.add(LineName(stock.line) + *written.refused);
      return;
    }
    if (written.replaced) replacing.add(LineName(stock.line) + *written.replaced);
    if (!StocksKnows(stock.stock)) unknown.add(ShownText(stock.stock));
  }, left, stops);
  if (run.stopped()) return false;
  run.ListUntouched(sheet.fin, file, UntouchedListed::All);
  TellAny("Stocks imported not found on file for " + sheet.fin, unknown.lines());
  std::vector<std::string> excluded = left.excluded.lines();
  const std::vector<std::string> notImported = left.notImported.lines();
  excluded.insert(excluded.end(), notImported.begin(), notImported.end());
  run.NoteRowsNamed(TellAny("Lines excluded from file for " + sheet.fin, excluded));
  run.NoteRowsNamed(TellAny("Lines imported over an earlier line of the same stock for " + sheet.fin, replacing.lines()));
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
