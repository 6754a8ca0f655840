#pragma once
// A spreadsheet's CSV file of one client's figures: "FIN,Name", a header row
// beginning "Stock", then stock, ACE, catch, carry and TAC ACE per line; and
// the import that writes it to the client's stock table.

#include <string>
#include <vector>

#include "client/csvrows.h"

namespace client {

struct SpreadsheetStock {
  std::string stock;  // first cell without any blank
  double ace = 0, catchFigure = 0, carry = 0, tacAce = 0;
};

struct SpreadsheetSheet {
  std::vector<std::string> stop;  // the box's lines when the file cannot be imported
  std::string fin;                // 7 digits
  std::string newClientName;      // second cell of the first row
  std::vector<SpreadsheetStock> stocks;
  // "Line N: text" of rows not taken, and of the stock rows after the row
  // that ended the reading.
  std::vector<std::string> excluded;
  // "Line N: text" of rows with more cells than the five columns and the header.
  std::vector<std::string> notImported;
};

// Reads the file's `text`. Stock rows run from the row after the header to
// the first row of fewer than 3 cells; a row is taken when its stock cell is
// not blank and its ACE or catch is above 0, its carry and TAC ACE read from
// its own cells whatever the header holds.
SpreadsheetSheet ReadSpreadsheet(const std::string& text);

// SpreadsheetData: the user chooses one or more sheets; each is read, its
// client looked up (or added) and its stock table written; every untouched
// record is listed, and the stocks STOCKS does not know and the lines left
// out are shown per file. A file that cannot be imported stops the run with
// its message; after the last file the run's notes are written and the stock
// figures window is started anew.
void SpreadsheetData();

// Registers "SpreadsheetData", which the File menu starts.
void RegisterSpreadsheetProcedures();

}  // namespace client
