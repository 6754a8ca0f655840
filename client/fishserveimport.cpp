#include "client/fishserveimport.h"

#include <algorithm>
#include <optional>
#include <utility>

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

// The first row of more than one cell that `matches`.
std::optional<FoundCsvRow> FindRow(std::string_view text, CsvEncoding encoding, auto matches) {
  return FindCsvRow(
      text, [&](size_t, const CsvRow& row) { return row.cells.size() > 1 && matches(row.cells); }, encoding);
}

std::optional<size_t> FindColumn(const CsvCells& header, const std::string& text) {
  for (size_t i = 0; i < header.size(); ++i)
    if (Contains(header[i], text)) return i;
  return std::nullopt;
}

// Where the FIN stands: the "Client Number" row's second cell (its first when
// that is blank), else a first cell above eight million.
std::optional<std::pair<size_t, std::string>> FindFin(std::string_view text, CsvEncoding encoding) {
  if (auto found = FindRow(text, encoding, [](const CsvCells& r) { return Contains(r[0], "Client Number"); })) {
    const CsvCells& r = found->row.cells;
    return std::pair{found->index, rt::AllTrim(r[1]).empty() ? r[0] : r[1]};
  }
  if (auto found = FindRow(text, encoding, [](const CsvCells& r) { return CellNumber(r[0]) > 8000000; }))
    return std::pair{found->index, found->row.cells[0]};
  return std::nullopt;
}

// A column the import reads, found in the header.
struct FoundColumn {
  const char* name;
  size_t at;
};

// Why `header` is refused when two of `columns` fall into one of its cells:
// the row's figures would be read twice from one cell.
std::optional<std::string> SharedColumnNote(const CsvRow& header, std::initializer_list<FoundColumn> columns) {
  for (auto one = columns.begin(); one != columns.end(); ++one)
    for (auto other = one + 1; other != columns.end(); ++other)
      if (one->at == other->at)
        return LinesName(header, "Line") + ShownFileText(header.text, header.encoding) + " (\"" + one->name +
               "\" and \"" + other->name + "\" are in one cell)";
  return std::nullopt;
}

bool ACellHoldsAControlByte(const CsvRow& row) {
  return std::ranges::any_of(row.cells, [&](const std::string& cell) { return HoldsControlByte(cell, row.encoding); });
}

// "row N: first cell", N counted from 1; the row's whole text when a cell
// holds a control byte, so that the byte it is named for shows.
std::string RowName(size_t index, const CsvRow& row) {
  const std::string shown = row.cells.empty()            ? "(an empty row)"
                            : ACellHoldsAControlByte(row) ? ShownFileText(row.text, row.encoding)
                                                          : ShownFileText(row.cells[0], row.encoding);
  return "row " + std::to_string(index + 1) + ": " + shown;
}

// How a stock row whose year cell holds a control byte is named: the byte
// may stand for a character of the year, so whatever year the cell seems to
// hold, the row is damaged and adds nothing.
std::string DamagedYearNote(size_t index, const CsvRow& row, size_t yearColumn) {
  const std::string code = StoredTextOf(TrimmedCell(row.cells[0], row.encoding), row.encoding).text;
  return "row " + std::to_string(index + 1) + ": " + (code.empty() ? "" : QuotedCode(code) + ": ") +
         "Fishing Year \"" + ShownFileText(TrimmedCell(row.cells[yearColumn], row.encoding), row.encoding) +
         "\" holds what no writer puts there: a damaged row, which adds nothing";
}

}  // namespace

bool IsSevenDigitFin(const std::string& text) { return text.size() == 7 && IsValidFin(text); }

FishServeReport ReadFishServeReport(std::string_view text) {
  FishServeReport report;
  report.encoding = DetectCsvEncoding(text);
  const auto first = CsvRowAt(text, 0, report.encoding);
  const std::string firstCell = !first || first->cells.empty() ? "" : first->cells[0];
  const bool tooFewRows = !CsvRowAt(text, kLeastRows - 1, report.encoding);
  if (tooFewRows || !Contains(rt::Upper(firstCell), "ACE REGISTER REPORT")) {
    // Double quotes that join lines make fewer rows of them, or take the title's cell.
    if (auto joined = FirstRowOverLines(text, tooFewRows ? kLeastRows : 1, report.encoding)) {
      report.stop = {"Not in standard form", JoinedLinesNote(*joined, "Line")};
      return report;
    }
    report.stop = {"Not in standard form", "First line needs to contain 'ACE Register Report'",
                   "It is " + ShownFileText(firstCell, report.encoding)};
    return report;
  }
  const auto fin = FindFin(text, report.encoding);
  if (!fin) {
    report.stop = {"Not in standard form", "Cannot find 'Client Number'"};
    return report;
  }
  report.fin = rt::AllTrim(fin->second);
  if (!IsSevenDigitFin(report.fin)) {
    report.stop = {"Not in standard form",
                   "The FIN '" + ShownFileText(fin->second, report.encoding) + "' is not 7 digits"};
    return report;
  }
  if (const auto next = CsvRowAt(text, fin->first + 1, report.encoding); next && !next->cells.empty())
    report.newClientName = StoredTextOf(next->cells[0], report.encoding);

  const auto headerRow = FindRow(text, report.encoding, [](const CsvCells& r) { return r[0] == "Stock"; });
  // A row that leaves a quote open is one line of unknown cells: it does not set the data rows' width.
  const auto isData = [&](size_t index, const CsvRow& row) { return index > headerRow->index && !row.unclosedQuote; };
  const auto firstData = headerRow ? FindCsvRow(text, isData, report.encoding) : std::nullopt;
  if (!headerRow || headerRow->index == 0 || !firstData) {
    report.stop = {"Cannot find column Headers"};
    return report;
  }
  if (auto damaged = DamagedHeaderNote(headerRow->row)) {
    report.stop = {"Cannot find column Headers", *damaged};
    return report;
  }
  const CsvCells& header = headerRow->row.cells;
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
  if (auto shared = SharedColumnNote(headerRow->row, {{"Fishing Year", *year}, {"Total ACE", *ace},
                                                      {"Reported Catch", *catchColumn}})) {
    report.stop = {"Cannot find column Headers", *shared};
    return report;
  }
  report.columns = {headerRow->index, header.size(), *year, *ace, *catchColumn};
  return report;
}

void ReadFishServeStocks(std::string_view text, const FishServeReport& report, rt::Date yearStart,
                         const std::function<void(const FishServeStock&)>& take, NamedRows& notImported,
                         const CsvStop& stops) {
  const FishServeColumns& at = report.columns;
  const std::string yearText = ShortYearText(yearStart), yearText2 = LongDate(yearStart);
  std::optional<size_t> end;           // the row that ended the stock rows
  std::optional<std::string> endNote;  // how it is named, until a row after it is
  bool endOfTheYear = false;           // that row is one of the year cut short: named even with none after it
  const auto isTheYear = [&](const std::string& cell) {
    return Contains(cell, yearText) || Contains(cell, yearText2);
  };
  const auto ofTheYear = [&](const CsvCells& row) { return at.year < row.size() && isTheYear(row[at.year]); };
  // A row cut short may have lost cells before its year: any cell holding the
  // year makes it one of the year, and so does one holding a control byte,
  // which may stand for a character of the year.
  const auto mayHoldTheYear = [&](const std::string& cell) {
    return isTheYear(cell) || HoldsControlByte(cell, report.encoding);
  };
  const auto holdsTheYear = [&](const CsvCells& row) { return std::ranges::any_of(row, mayHoldTheYear); };
  const auto name = [&](std::string line) {
    if (endNote) notImported.add(*std::exchange(endNote, std::nullopt));
    notImported.add(std::move(line));
  };
  size_t i = 0;
  ForEachCsvRow(text, [&](const CsvRow& read) {
    const size_t index = i++;
    const CsvCells& row = read.cells;
    if (index <= at.headerRow) return true;
    if (stops && stops(read, index)) return false;
    if (read.unclosedQuote) {
      name(UnclosedQuoteNote(read, "line"));
    } else if (RunsOverLines(read)) {
      name(JoinedLinesNote(read, "line"));
    } else if (read.strayQuote) {
      name(StrayQuoteNote(read, "line"));
    } else if (end) {
      // The first shorter row ends the stock rows; stock rows after it are
      // named: as wide as the header, or of the year whatever their width.
      if (row.size() >= at.headerCells || holdsTheYear(row))
        name(RowName(index, read) + " (after row " + std::to_string(*end + 1) + ", which ended the stock rows)");
    } else if (row.size() < at.headerCells) {
      end = index;
      endNote = RowName(index, read) + " (fewer cells than the header: the stock rows end here)";
      endOfTheYear = holdsTheYear(row);
    } else if (row.size() > at.headerCells) {
      name(RowName(index, read) + " (its cells do not match the header)");
    } else if (HoldsControlByte(row[at.year], report.encoding)) {
      name(DamagedYearNote(index, read, at.year));
    } else if (ofTheYear(row)) {
      const StoredText stored = StoredCodeOf(TrimmedCell(row[0], report.encoding), report.encoding);
      const std::string& stock = stored.text;
      const FigureCell cells[] = {{"ACE", row[at.ace]}, {"TAC ACE", row[at.ace - 1]}, {"Catch", row[at.catchFigure]}};
      CellFigure figures[std::size(cells)];
      const auto unread = ReadFigureCells(stock, cells, report.encoding, figures);
      const auto& [ace, tacAce, catchFigure] = figures;
      const bool hasFigures = ace.value > 0 || catchFigure.value > 0;
      const std::string named = "row " + std::to_string(index + 1) + ": ";
      if (stock.empty()) {
        // Stored, it would be a stock without a code.
        if (hasFigures || unread) name(named + "its stock cell is blank");
      } else if (unread) {
        name(named + *unread);
      } else if (hasFigures && !stored.changed.empty()) {
        name(named + UnstorableCodeNote(stored.changed));
      } else if (hasFigures) {
        take({stock, ace.value, tacAce.value, catchFigure.value, index + 1,
              {ace.written, catchFigure.written, tacAce.written}});
      }
    }
    return true;
  }, report.encoding);
  // A totals row may end the stock rows unnamed; a stock row of the year may not.
  if (endNote && endOfTheYear) notImported.add(*endNote);
}

namespace {

// One report of the run: false when the run stops (a refusal given to
// ImportRun::Refuse).
bool ImportReport(ImportRun& run, const std::string& file, const std::string& text) {
  const FishServeReport report = ReadFishServeReport(text);
  if (!report.errorLog.empty()) ErrLog(rt::ValueList(report.errorLog.begin(), report.errorLog.end()));
  if (!report.stop.empty()) {
    run.Refuse(report.stop);
    return false;
  }
  if (!run.OpenFileClient(report.fin, report.newClientName)) return false;
  NamedRows notImported, replacing;
  // The program's end stops the reading before the next row, whatever it holds.
  const auto stops = [&](const CsvRow& row, size_t index) {
    if (!ProgramEnding()) return false;
    const std::string code =
        row.cells.empty() ? "" : StoredTextOf(TrimmedCell(row.cells[0], report.encoding), report.encoding).text;
    return run.StopsBefore("FIN " + report.fin + ", row " + std::to_string(index + 1) +
                           (code.empty() ? "" : " (" + QuotedCode(code) + ")"));
  };
  ReadFishServeStocks(text, report, BalanceYearStart(), [&](const FishServeStock& stock) {
    const ImportedFigures figures = {.ace = stock.ace, .catchFigure = stock.catchFigure, .tacAce = stock.tacAce,
                                     .catchOnlyWhenGreater = true, .exact = stock.written};
    const ImportRun::StockWrite written = run.WriteStock(stock.stock, RoundedAsWritten(figures, run.figureSizes()));
    const std::string row = "row " + std::to_string(stock.row) + ": ";
    if (written.refused) notImported.add(row + *written.refused);
    if (written.replaced) replacing.add(row + *written.replaced);
  }, notImported, stops);
  if (run.stopped()) return false;
  run.ListUntouched(report.fin, file, UntouchedListed::ZeroAceOnly);
  run.NoteRowsNamed(TellAny("Rows not imported from " + file, notImported.lines()));
  run.NoteRowsNamed(TellAny("Rows imported over an earlier row of the same stock from " + file, replacing.lines()));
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
