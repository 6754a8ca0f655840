#pragma once
// The registry's "ACE Register Report" file: which client it is for and the
// balance year's ACE, in-season TAC ACE and reported catch of each stock; and
// the import that writes them to the clients' stock tables.

#include <string>
#include <vector>

#include "client/csvrows.h"
#include "runtime/core/date.h"

namespace client {

struct FishServeStock {
  std::string stock;  // first cell, blanks at both ends removed
  double ace = 0;     // total ACE
  double tacAce = 0;  // the cell left of the total ACE
  double catchFigure = 0;
};

struct FishServeReport {
  std::vector<std::string> stop;       // the box's lines when the file cannot be imported
  std::vector<std::string> errorLog;   // lines for the error log (missing columns)
  std::string fin;                     // 7 digits
  std::string newClientName;           // first cell of the row after the FIN row
  std::vector<FishServeStock> stocks;  // the rows taken, in file order
  // "row N: first cell (why)" of stock rows not read: their cell count differs
  // from the header's, or they follow the row that ended the stock rows.
  std::vector<std::string> notImported;
};

// True for exactly seven digits.
bool IsSevenDigitFin(const std::string& text);

// Reads a report split by CsvRows for the balance year beginning `yearStart`.
// A stock row is taken when its year cell contains the year start as "1 Oct
// 2008" or "01/10/2008" and its ACE or catch is above 0; the first row shorter
// than the first data row ends the stock rows, and rows after it as long as
// the first data row are named as not imported.
FishServeReport ReadFishServeReport(const std::vector<CsvCells>& rows, rt::Date yearStart);

// FishServeData: the user chooses one or more reports; each is read, its
// client looked up (or added) and its stock table written; untouched records
// with no ACE are listed. A file that cannot be imported stops the run with
// its message; after the last file the run's notes are written and the stock
// figures window is started anew.
void FishServeData();

// Registers "FishServeData", which the File menu starts.
void RegisterFishServeProcedures();

}  // namespace client
