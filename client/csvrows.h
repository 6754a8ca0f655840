#pragma once
// Comma-separated files read into rows of cells, with double quotes respected.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/text.h"

namespace client {

using CsvCells = std::vector<std::string>;

// How a file's text is read: as Windows-1252 bytes, or as UTF-8, where a
// character may take several bytes and Unicode has spaces of its own.
enum class CsvEncoding { Windows1252, Utf8 };

// One row of a file: its cells, the file's lines it runs over and its text.
struct CsvRow {
  CsvCells cells;
  size_t line = 0;      // the line it begins on, from 1
  size_t lastLine = 0;  // the line it ends on: after `line` when a quoted cell holds a line break
  std::string text;     // as the file holds it, without its line ends ("\n" between lines)
  // A double quote opened in the row is still open at the end of the file:
  // the row is its first line alone, its last cell running to the line's end.
  bool unclosedQuote = false;
  // A double quote stands where a CSV writer puts none: inside a cell, after
  // anything but blanks, or after the quote that closed the cell. Quotes
  // toggle wherever they stand, so its cells may join several the file
  // meant, or lose quotes it meant as text.
  bool strayQuote = false;
  CsvEncoding encoding = CsvEncoding::Windows1252;  // how its text was read
};

// Hands the rows of `text` (LF or CR LF line ends; CRs just before an LF
// belong to the line end) to `visit` one at a time,
// in order, until it answers false: a file's rows are read without all of
// them held at once. Trailing blanks of the text and of each row are dropped;
// an empty line is a row without cells; a comma at the end of a row opens no
// further cell. A comma or a line break between double quotes belongs to its
// cell ("1,500" is one cell; a cell written on two lines keeps its row on
// both); the quotes themselves are dropped, and a doubled one between quotes
// is one quote ("A,""B""" is A,"B"). A quote still open at the end of the
// file costs only the row it opened in (marked unclosedQuote): the lines
// after that row's first are read as rows again.
// White space before a cell's opening quote or after its closing one is
// judged a character at a time as `encoding` reads the text.
void ForEachCsvRow(std::string_view text, const std::function<bool(const CsvRow&)>& visit,
                   CsvEncoding encoding = CsvEncoding::Windows1252);

// Asked by a reader of stock rows before each row it reads, with the row and
// its index (from 0): true stops the reading there, the row and those after
// it not read.
using CsvStop = std::function<bool(const CsvRow& row, size_t index)>;

// The first row of `text` that `matches` (given the row's index, from 0), and its index.
struct FoundCsvRow {
  size_t index = 0;
  CsvRow row;
};
std::optional<FoundCsvRow> FindCsvRow(std::string_view text,
                                      const std::function<bool(size_t index, const CsvRow&)>& matches,
                                      CsvEncoding encoding = CsvEncoding::Windows1252);
// The row of `text` at `index` (from 0); nothing when it has fewer rows.
std::optional<CsvRow> CsvRowAt(std::string_view text, size_t index, CsvEncoding encoding = CsvEncoding::Windows1252);
// The first of the first `rows` rows of `text` that runs over several lines
// (RunsOverLines); nothing when none does.
std::optional<CsvRow> FirstRowOverLines(std::string_view text, size_t rows, CsvEncoding encoding);

// The line (from 1) that the first row of `text` ForEachCsvRow makes of more
// than `most` cells begins on; nothing when there is none. Counts without
// making the cells.
std::optional<size_t> FirstRowWiderThan(std::string_view text, size_t most);

// True when a row is not one line of the file: a quoted cell holds a line
// break, or a CR stands alone inside it. Its cells may hold parts of several
// rows.
bool RunsOverLines(const CsvRow& row);

// Utf8 when `text` is valid UTF-8 and holds a character past ASCII, as a
// file saved as "CSV UTF-8" does (a Windows-1252 text with letters past
// ASCII almost never is valid UTF-8); else Windows1252.
CsvEncoding DetectCsvEncoding(std::string_view text);

// A file's text as a table stores it: Windows-1252, and the characters of
// a UTF-8 file that no byte holds, which it could not keep as written.
struct StoredText {
  std::string text;
  std::vector<rt::UnstorableCharacter> changed;
};
// `text` as read in `encoding`, made Windows-1252 by the rule typed text
// follows: each character no byte holds becomes its plain letter (a for a
// with a macron), or "?" when it has none, and is listed in `changed`; a
// Windows-1252 file's text is kept as it is but for the bytes that encoding
// leaves undefined, each "?" and listed (rt::DefinedCp1252).
StoredText StoredTextOf(std::string_view text, CsvEncoding encoding);
// A stock code's `text` as StoredTextOf makes it, each control byte it holds
// listed in `changed` too, as the character of its number (U+001B for ESC):
// such a code is refused as one holding a character no byte holds is, never
// stored with a byte no stock of the trading service holds.
StoredText StoredCodeOf(std::string_view text, CsvEncoding encoding);

// True when `cell` holds nothing but white space: blanks, tabs, line ends
// and no-break spaces (0xA0 in Windows-1252), as a spreadsheet leaves them;
// read as UTF-8, every Unicode space (U+00A0, U+2000 to U+200A, U+202F,
// U+3000 ...) and the zero-width ones (U+200B, U+FEFF) too, each whole.
bool IsBlankCell(std::string_view cell, CsvEncoding encoding);

// `cell` without the white space IsBlankCell finds at its ends: whole
// characters only, so a UTF-8 cell never loses half of one.
std::string_view TrimmedCell(std::string_view cell, CsvEncoding encoding);

// True when `cell` holds a control byte (rt::IsControlByte) past the white
// space at its ends, which TrimmedCell takes off (a tab, a line end): a
// byte no writer puts in a cell's text, which may stand for a character it
// lost.
bool HoldsControlByte(std::string_view cell, CsvEncoding encoding);

// A figure cell as the imports read it: past the white space around it, it
// is blank, or wholly one number as the files write figures (an optional
// sign, digits with or without commas between thousands, an optional decimal
// point: "1,500", "-40.5", ".5"; a first group of 0 or with a leading zero,
// "0,500", is a decimal comma, not thousands), or else it is not read.
struct CellFigure {
  enum class Kind { Blank, Number, Exponent, NotANumber };
  Kind kind = Kind::Blank;
  double value = 0;     // a Number's value (an infinity of its sign past a double's range); 0 otherwise
  std::string written;  // a Number as written, its thousands commas left out
  std::string_view cell;  // the cell without the white space around it
};
CellFigure ReadCellFigure(std::string_view cell, CsvEncoding encoding);

// A cell's leading number: leading white space skipped, an optional sign,
// then digits with an optional decimal point, commas between digits
// (thousands) skipped; read up to the first other character, 0 when no digit
// comes first. A number past a double's range is an infinity of its sign.
// Finds a FIN ("8412345,Name"); a figure is read by ReadCellFigure.
double CellNumber(std::string_view cell);

// True when the number CellNumber reads from `cell` goes on with an exponent
// ("1.5e3", "1E6", "2e-1": e or E, an optional sign, a digit), which it does
// not read.
bool HasExponent(std::string_view cell);

}  // namespace client
