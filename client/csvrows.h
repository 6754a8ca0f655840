#pragma once
// Comma-separated files read into rows of cells, with double quotes respected.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

using CsvCells = std::vector<std::string>;

// One row of a file: its cells, the file's line it begins on and its text.
struct CsvRow {
  CsvCells cells;
  size_t line = 0;   // from 1
  std::string text;  // as the file holds it, without its line ends ("\n" between lines)
  // A double quote opened in the row is still open at the end of the file:
  // the row is its first line alone, its last cell running to the line's end.
  bool unclosedQuote = false;
};

// Hands the rows of `text` (LF or CR LF line ends) to `visit` one at a time,
// in order, until it answers false: a file's rows are read without all of
// them held at once. Trailing blanks of the text and of each row are dropped;
// an empty line is a row without cells; a comma at the end of a row opens no
// further cell. A comma or a line break between double quotes belongs to its
// cell ("1,500" is one cell; a cell written on two lines keeps its row on
// both); the quotes themselves are dropped, and a doubled one between quotes
// is one quote ("A,""B""" is A,"B"). A quote still open at the end of the
// file costs only the row it opened in (marked unclosedQuote): the lines
// after that row's first are read as rows again.
void ForEachCsvRow(std::string_view text, const std::function<bool(const CsvRow&)>& visit);

// The first row of `text` that `matches` (given the row's index, from 0), and its index.
struct FoundCsvRow {
  size_t index = 0;
  CsvRow row;
};
std::optional<FoundCsvRow> FindCsvRow(std::string_view text,
                                      const std::function<bool(size_t index, const CsvRow&)>& matches);
// The row of `text` at `index` (from 0); nothing when it has fewer rows.
std::optional<CsvRow> CsvRowAt(std::string_view text, size_t index);

// The line (from 1) that the first row of `text` ForEachCsvRow makes of more
// than `most` cells begins on; nothing when there is none. Counts without
// making the cells.
std::optional<size_t> FirstRowWiderThan(std::string_view text, size_t most);

// True when `cell` holds nothing but white space: blanks, tabs, line ends
// and no-break spaces (0xA0 in Windows-1252), as a spreadsheet leaves them.
bool IsBlankCell(std::string_view cell);

// `cell` without the white space IsBlankCell finds at its ends.
std::string_view TrimmedCell(std::string_view cell);

// A cell's number: leading white space skipped, an optional sign, then digits
// with an optional decimal point, commas between digits (thousands) skipped;
// read up to the first other character, 0 when no digit comes first. A number
// past a double's range is an infinity of its sign.
double CellNumber(std::string_view cell);

// The number CellNumber reads from `cell` as the cell writes it (sign, digits
// and point, the thousands commas left out), for a message to quote.
std::string CellFigureText(std::string_view cell);

// True when the number CellNumber reads from `cell` goes on with an exponent
// ("1.5e3", "1E6", "2e-1": e or E, an optional sign, a digit), which it does
// not read.
bool HasExponent(std::string_view cell);

}  // namespace client
