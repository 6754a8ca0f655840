#pragma once
// Comma-separated files read into rows of cells, with double quotes respected.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

using CsvCells = std::vector<std::string>;

// `text` (LF or CR LF line ends) as rows of cells. Trailing blanks of the text
// and of each row are dropped; an empty line is a row without cells; a comma
// at the end of a row opens no further cell. A comma between double quotes
// belongs to its cell ("1,500" is one cell); the quotes themselves are dropped.
std::vector<CsvCells> CsvRows(std::string_view text);

// The number (from 1) of the first row of `text` that CsvRows would make of
// more than `most` cells; nothing when there is none. Counts without making
// the cells.
std::optional<size_t> FirstRowWiderThan(std::string_view text, size_t most);

// A cell's number: leading blanks skipped, an optional sign, then digits with
// an optional decimal point, commas between digits (thousands) skipped; read
// up to the first other character, 0 when no digit comes first.
double CellNumber(std::string_view cell);

}  // namespace client
