#pragma once
// A spreadsheet's CSV file of one client's figures: "FIN,Name", a header row
// beginning "Stock", then stock, ACE, catch, carry and TAC ACE per line; and
// the import that writes it to the client's stock table.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/csvrows.h"
#include "client/importframe.h"

namespace client {

struct SpreadsheetStock {
  std::string stock;  // first cell without any blank, nor white space at its ends; Windows-1252
  double ace = 0, catchFigure = 0, carry = 0, tacAce = 0;
  size_t line = 0;  // the file's line its row begins on
  ImportedFigures::Exact written;  // the figures as the sheet writes them
};

struct SpreadsheetSheet {
  std::vector<std::string> stop;  // the box's lines when the file cannot be imported
  std::string fin;                // 7 digits
  StoredText newClientName;       // second cell of the first row
  size_t headerRow = 0;           // from 0
  size_t widest = 0;              // the most cells a stock row may have
  CsvEncoding encoding = CsvEncoding::Windows1252;
};

// The rows a sheet's reading leaves out, each as "Line N: ...".
struct SheetRowsLeft {
  // Rows not taken ("Line N: text"), and the row that ended the reading with
  // the rows after it that may hold a figure (alone when its cells are not
  // all blank).
  NamedRows excluded;
  // Rows with more cells than the five columns and the header ("Line N:
  // text"), rows with a figure cell that is not a number ("Line N: stock:
  // why"), and rows that leave a double quote open to the end of the file
  // or run over several lines ("Lines N-M: text (why)"), or have a stray
  // quote.
  NamedRows notImported;
};

// Reads the sheet's `text` above its stock rows: checked, its FIN and the header row.
SpreadsheetSheet ReadSpreadsheet(std::string_view text);

// Reads the stock rows of `sheet`: from the row after the header to the
// first row of fewer than 3 cells. A row is taken, and handed to `take` in
// file order, when its stock cell is not blank, its figure cells are blank or
// wholly numbers, its ACE or catch is above 0, and its code is one a table
// keeps as written (a UTF-8 file's character no Windows-1252 byte holds names
// the row), its carry and TAC ACE read from its own cells whatever the header
// holds (blank or missing: 0). A row not taken is named: above the end unless its text is blanks; the row that
// ends the reading unless its cells are all blank; a row after it when a cell
// past its first is not blank (it may hold a figure), whatever its width.
// `stops`, when given, is asked before each row past the header.
// REQUIRES: `sheet` read from `text` without a stop.
void ReadSpreadsheetStocks(std::string_view text, const SpreadsheetSheet& sheet,
                           const std::function<void(const SpreadsheetStock&)>& take, SheetRowsLeft& left,
                           const CsvStop& stops = {});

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
