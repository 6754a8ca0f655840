#pragma once
// The registry's "ACE Register Report" file: which client it is for and the
// balance year's ACE, in-season TAC ACE and reported catch of each stock; and
// the import that writes them to the clients' stock tables.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/csvrows.h"
#include "client/importframe.h"
#include "runtime/core/date.h"

namespace client {

struct FishServeStock {
  std::string stock;  // first cell, white space at both ends removed; Windows-1252
  double ace = 0;     // total ACE
  double tacAce = 0;  // the cell left of the total ACE
  double catchFigure = 0;
  size_t row = 0;  // the report's row it stands in, from 1
  ImportedFigures::Exact written;  // the figures as the report writes them
};

// Where a report's stock rows stand.
struct FishServeColumns {
  size_t headerRow = 0;    // from 0
  size_t headerCells = 0;  // the cells of the header row and of every stock row: a shorter row ends them
  size_t year = 0, ace = 0, catchFigure = 0;
};

struct FishServeReport {
  std::vector<std::string> stop;       // the box's lines when the file cannot be imported
  std::vector<std::string> errorLog;   // lines for the error log (missing columns)
  std::string fin;                     // 7 digits
  StoredText newClientName;            // first cell of the row after the FIN row
  FishServeColumns columns;
  CsvEncoding encoding = CsvEncoding::Windows1252;
};

class NamedRows;

// True for exactly seven digits.
bool IsSevenDigitFin(const std::string& text);

// Reads a report's `text` above its stock rows: recognised, its FIN, its
// header row and the columns read.
FishServeReport ReadFishServeReport(std::string_view text);

// Reads the stock rows of `report`, for the balance year beginning
// `yearStart`. A row is taken, and handed to `take` in file order, when its
// year cell contains the year start as "1 Oct 2008" or "01/10/2008", its
// figure cells are blank or wholly numbers, its ACE or catch is above 0, and
// its code is one a table keeps as written (a UTF-8 file's character no
// Windows-1252 byte holds names the row).
// The first row with fewer cells than the header ends the stock rows. Named
// in `notImported` ("row N: first cell (why)", or "row N: stock: why"): rows
// with more cells than the header, rows whose year cell holds a control byte
// (HoldsControlByte: it may hide the year; whatever year the cell seems to
// hold, nothing is taken from them), rows of the year with a figure cell that
// is not a number, rows of the year that would be taken but for their blank
// stock cell, and the row that ended the stock rows with the rows after it
// as wide as the header or holding the year, or a control byte, in any cell
// (alone when it holds either itself, not a totals row; such a row is quoted
// whole, so the byte shows); and, by the lines they run over, rows
// that leave a double quote open to the end of the file, run over several
// lines or have a stray quote (CsvRow::strayQuote). `stops`, when given, is
// asked before each row past the header.
// REQUIRES: `report` read from `text` without a stop.
void ReadFishServeStocks(std::string_view text, const FishServeReport& report, rt::Date yearStart,
                         const std::function<void(const FishServeStock&)>& take, NamedRows& notImported,
                         const CsvStop& stops = {});

// FishServeData: the user chooses one or more reports; each is read, its
// client looked up (or added) and its stock table written; untouched records
// with no ACE are listed. A file that cannot be imported stops the run with
// its message; after the last file the run's notes are written and the stock
// figures window is started anew.
void FishServeData();

// Registers "FishServeData", which the File menu starts.
void RegisterFishServeProcedures();

}  // namespace client
