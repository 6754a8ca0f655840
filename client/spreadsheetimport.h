#pragma once
// A spreadsheet's CSV file of one client's figures: "FIN,Name", a header row
// beginning "Stock", then stock, ACE, catch, carry and TAC ACE per line.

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
  std::vector<std::string> excluded;     // "Line N: text" of rows not taken
  std::vector<std::string> notImported;  // "Line N: text" of rows with more cells than the header
};

// Reads the file's `text`. Stock rows run from the row after the header to
// the first row of fewer than 3 cells; a row is taken when its stock cell is
// not blank and its ACE or catch is above 0.
SpreadsheetSheet ReadSpreadsheet(const std::string& text);

}  // namespace client
