#include "client/csvrows.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "runtime/core/numtext.h"
#include "runtime/graphics/utf8text.h"

namespace client {

namespace {

// What a spreadsheet leaves in a cell that looks blank: blanks, tabs, line
// ends and no-break spaces (0xA0 in Windows-1252).
constexpr std::string_view kCellWhiteSpace = " \t\r\n\v\f\xA0";

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// `line` without the CRs at its end, which belong to its line end: a CR LF,
// or the CR CR LF a file passed twice through a line-end conversion holds.
std::string_view WithoutLineEndCrs(std::string_view line) {
  while (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Puts `row`, as the file holds it, into `text` with its line ends made LF.
void AssignRowText(std::string& text, std::string_view row) {
  text.clear();
  for (size_t lf; (lf = row.find('\n')) != std::string_view::npos; row.remove_prefix(lf + 1)) {
    text.append(WithoutLineEndCrs(row.substr(0, lf)));
    text += '\n';
  }
  text.append(row);
}

// The bytes of the UTF-8 character `text` begins with (1 to 4); 0 when it
// does not begin with a whole, well-formed one.
size_t Utf8Length(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return length;
}

// The white space of a cell read as UTF-8, each character as its bytes: the
// ASCII ones, then Unicode's spaces (U+0085, U+00A0, U+1680, U+2000 to
// U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) and its zero-width
// spaces (U+200B, U+FEFF).
constexpr std::string_view kUtf8Spaces[] = {
    " ", "\t", "\r", "\n", "\v", "\f", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\x8B",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};

// The bytes of the UTF-8 space `text` begins, or ends, with; 0 when none.
size_t Utf8SpaceAtStart(std::string_view text) {
  for (std::string_view space : kUtf8Spaces)
    if (text.starts_with(space)) return space.size();
  return 0;
}
size_t Utf8SpaceAtEnd(std::string_view text) {
  for (std::string_view space : kUtf8Spaces)
    if (text.ends_with(space)) return space.size();
  return 0;
}

// The cells of a row, and whether a double quote in it stands where a CSV
// writer puts none.
struct SplitCells {
  CsvCells cells;
  bool strayQuote = false;
};

// The bytes of the white space character `text` begins with, as a cell read
// in `encoding` holds it; 0 when it begins with anything else.
size_t WhiteSpaceAtStart(std::string_view text, CsvEncoding encoding) {
  if (encoding == CsvEncoding::Windows1252 || static_cast<unsigned char>(text.front()) < 0x80)
    return kCellWhiteSpace.find(text.front()) == std::string_view::npos ? 0 : 1;
  return Utf8SpaceAtStart(text);
}

SplitCells SplitRow(std::string_view line, CsvEncoding encoding) {
  SplitCells split;
  CsvCells& cells = split.cells;
  line = WithoutTrailingBlanks(line);
  if (line.empty()) return split;
  std::string cell;
  bool quoted = false;
  bool blankSoFar = true;  // the cell holds nothing but white space yet
  bool closed = false;     // a quoted part of the cell has closed
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      cell += c;  // a doubled quote in a quoted cell
      ++i;
    } else if (c == '"') {
      // A writer opens a quote only at a cell's start, and closes it only at its end.
      if (!quoted && (!blankSoFar || closed)) split.strayQuote = true;
      closed = quoted;
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(std::move(cell));
      cell.clear();
      blankSoFar = true;
      closed = false;
    } else {
      cell += c;
      // Before a cell's opening quote or after its closing one, white space
      // is judged a whole character at a time, in the file's encoding.
      if (!quoted && (blankSoFar || closed)) {
        const size_t space = WhiteSpaceAtStart(line.substr(i), encoding);
        if (space == 0) {
          if (closed) split.strayQuote = true;
          blankSoFar = false;
        } else if (space > 1) {
          cell.append(line.substr(i + 1, space - 1));
          i += space - 1;
        }
      }
    }
  }
  if (!cell.empty() || line.back() != ',') cells.push_back(std::move(cell));
  return split;
}

// The cells SplitRow makes of `line`, counted.
size_t CountCells(std::string_view line) {
  line = WithoutTrailingBlanks(line);
  if (line.empty()) return 0;
  size_t separators = 0;
  bool quoted = false;
  bool endsInSeparator = false;
  for (char c : line) {
    endsInSeparator = c == ',' && !quoted;
    if (c == '"') quoted = !quoted;  // a doubled quote toggles twice
    separators += endsInSeparator;
  }
  return separators + (endsInSeparator ? 0 : 1);
}

// A line of a text without its line end, and where the next line begins.
struct TextLine {
  std::string_view text;
  size_t next = 0;
};

TextLine LineAt(std::string_view text, size_t from) {
  const size_t end = std::min(text.find('\n', from), text.size());
  return {WithoutLineEndCrs(text.substr(from, end - from)), end + 1};
}

// True when `line` leaves a double quote open that was closed before it, or
// closes one left open: it holds an odd number of them.
bool TogglesQuote(std::string_view line) { return std::ranges::count(line, '"') % 2 == 1; }

// Calls `visit` with each row of `text` (as the file holds it, from the start
// of its first line to the end of its last, line ends between), the line
// (from 1) it begins on, the lines it runs over and whether it leaves a
// double quote open, until it
// answers false. A line that leaves a quote open goes on in the next. A quote
// still open at the end costs only the row it opened in, given as its first
// line alone; the lines after that one are read again, which happens once at
// most (their quotes then close in pairs to the end). Nothing is copied: a
// stray quote early in a large file costs one more reading of the file.
void ForEachRow(std::string_view text, const auto& visit) {
  text = WithoutTrailingBlanks(text);
  size_t line = 1;
  for (size_t from = 0; from < text.size();) {
    const TextLine first = LineAt(text, from);
    TextLine last = first;
    size_t lines = 1;
    bool open = TogglesQuote(first.text);
    while (open && last.next < text.size()) {
      last = LineAt(text, last.next);
      ++lines;
      open ^= TogglesQuote(last.text);
    }
    if (open) {
      last = first;
      lines = 1;
    }
    const size_t end = static_cast<size_t>(last.text.data() + last.text.size() - text.data());
    if (!visit(text.substr(from, end - from), line, lines, open)) return;
    from = last.next;
    line += lines;
  }
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The number CellNumber reads at the start of `cell`, and where it ends.
struct LeadingNumber {
  std::string text;  // sign, digits and point, the thousands commas left out
  size_t end = 0;
};

LeadingNumber ReadLeadingNumber(std::string_view cell) {
  std::string number;
  size_t i = cell.find_first_not_of(kCellWhiteSpace);
  if (i == std::string_view::npos) return {};
  if (cell[i] == '-' || cell[i] == '+') number += cell[i++];
  bool point = false;
  for (; i < cell.size(); ++i) {
    const char c = cell[i];
    if (IsDigit(c)) {
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else if (c == ',' && !point && i + 1 < cell.size() && IsDigit(cell[i + 1]) &&
               number.find_first_of("0123456789") != std::string::npos) {
      continue;
    } else {
      break;
    }
  }
  return {std::move(number), i};
}


// `cell` (trimmed) as its number is written without the thousands commas,
// when it is wholly one number: an optional sign, then digits (grouped in
// threes by commas, or not at all) with an optional decimal point and
// fraction, or a point and a fraction alone. Nothing otherwise.
std::optional<std::string> WhollyOneNumber(std::string_view cell) {
  std::string number;
  size_t i = 0;
  if (i < cell.size() && (cell[i] == '-' || cell[i] == '+')) number += cell[i++];
  const auto digits = [&] {
    const size_t from = i;
    while (i < cell.size() && IsDigit(cell[i])) number += cell[i++];
    return i - from;
  };
  const size_t whole = digits();
  if (whole > 0 && whole <= 3) {
    // Nobody writes a first group of 0 or with a leading zero: "0,500" is a
    // fraction written with a decimal comma.
    const bool leadingZero = cell[i - whole] == '0';
    while (i + 1 < cell.size() && cell[i] == ',') {
      if (leadingZero) return std::nullopt;
      ++i;
      if (digits() != 3) return std::nullopt;
    }
  }
  size_t fraction = 0;
  if (i < cell.size() && cell[i] == '.') {
    number += cell[i++];
    fraction = digits();
  }
  if (i != cell.size() || whole + fraction == 0) return std::nullopt;
  return number;
}

}  // namespace

void ForEachCsvRow(std::string_view text, const std::function<bool(const CsvRow&)>& visit, CsvEncoding encoding) {
  CsvRow current;
  ForEachRow(text, [&](std::string_view row, size_t line, size_t lines, bool unclosedQuote) {
    AssignRowText(current.text, row);
    SplitCells split = SplitRow(current.text, encoding);
    current.cells = std::move(split.cells);
    current.strayQuote = split.strayQuote;
    current.line = line;
    current.lastLine = line + lines - 1;
    current.unclosedQuote = unclosedQuote;
    current.encoding = encoding;
    return visit(current);
  });
}

std::optional<FoundCsvRow> FindCsvRow(std::string_view text,
                                      const std::function<bool(size_t index, const CsvRow&)>& matches,
                                      CsvEncoding encoding) {
  std::optional<FoundCsvRow> found;
  size_t index = 0;
  ForEachCsvRow(
      text,
      [&](const CsvRow& row) {
        if (matches(index, row)) found = FoundCsvRow{index, row};
        ++index;
        return !found;
      },
      encoding);
  return found;
}

std::optional<CsvRow> CsvRowAt(std::string_view text, size_t index, CsvEncoding encoding) {
  auto found = FindCsvRow(text, [index](size_t i, const CsvRow&) { return i == index; }, encoding);
  if (!found) return std::nullopt;
  return std::move(found->row);
}

std::optional<CsvRow> FirstRowOverLines(std::string_view text, size_t rows, CsvEncoding encoding) {
  auto found = FindCsvRow(
      text, [rows](size_t i, const CsvRow& row) { return i >= rows || RunsOverLines(row); }, encoding);
  if (!found || found->index >= rows) return std::nullopt;
  return std::move(found->row);
}

std::optional<size_t> FirstRowWiderThan(std::string_view text, size_t most) {
  std::optional<size_t> wider;
  ForEachRow(text, [&](std::string_view row, size_t line, size_t, bool) {
    if (CountCells(row) > most) wider = line;
    return !wider;
  });
  return wider;
}

bool RunsOverLines(const CsvRow& row) {
  return row.lastLine > row.line || row.text.find('\r') != std::string::npos;
}

CsvEncoding DetectCsvEncoding(std::string_view text) {
  bool pastAscii = false;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8Length(text.substr(i));
    if (length == 0) return CsvEncoding::Windows1252;
    pastAscii = true;
    i += length;
  }
  return pastAscii ? CsvEncoding::Utf8 : CsvEncoding::Windows1252;
}

StoredText StoredTextOf(std::string_view text, CsvEncoding encoding) {
  StoredText stored;
  stored.text = encoding == CsvEncoding::Utf8 ? rt::FromUtf8Text(text, stored.changed)
                                              : rt::DefinedCp1252(text, &stored.changed);
  return stored;
}

StoredText StoredCodeOf(std::string_view text, CsvEncoding encoding) {
  StoredText stored = StoredTextOf(text, encoding);
  for (const char c : stored.text)
    if (rt::IsControlByte(c)) stored.changed.push_back({static_cast<unsigned char>(c)});
  return stored;
}

bool IsBlankCell(std::string_view cell, CsvEncoding encoding) { return TrimmedCell(cell, encoding).empty(); }

std::string_view TrimmedCell(std::string_view cell, CsvEncoding encoding) {
  if (encoding == CsvEncoding::Windows1252) {
    const size_t first = cell.find_first_not_of(kCellWhiteSpace);
    if (first == std::string_view::npos) return {};
    return cell.substr(first, cell.find_last_not_of(kCellWhiteSpace) + 1 - first);
  }
  for (size_t space; !cell.empty() && (space = Utf8SpaceAtStart(cell)) > 0;) cell.remove_prefix(space);
  for (size_t space; !cell.empty() && (space = Utf8SpaceAtEnd(cell)) > 0;) cell.remove_suffix(space);
  return cell;
}

bool HoldsControlByte(std::string_view cell, CsvEncoding encoding) {
  return std::ranges::any_of(TrimmedCell(cell, encoding), rt::IsControlByte);
}

CellFigure ReadCellFigure(std::string_view cell, CsvEncoding encoding) {
  CellFigure figure;
  figure.cell = TrimmedCell(cell, encoding);
  if (figure.cell.empty()) return figure;
  if (auto written = WhollyOneNumber(figure.cell)) {
    figure.kind = CellFigure::Kind::Number;
    figure.value = rt::Val(*written).value;
    figure.written = std::move(*written);
  } else {
    figure.kind = HasExponent(figure.cell) ? CellFigure::Kind::Exponent : CellFigure::Kind::NotANumber;
  }
  return figure;
}

double CellNumber(std::string_view cell) { return rt::Val(ReadLeadingNumber(cell).text).value; }

bool HasExponent(std::string_view cell) {
  const LeadingNumber number = ReadLeadingNumber(cell);
  if (number.text.find_first_of("0123456789") == std::string::npos) return false;
  size_t i = number.end;
  if (i >= cell.size() || (cell[i] != 'e' && cell[i] != 'E')) return false;
  if (++i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
  return i < cell.size() && IsDigit(cell[i]);
}

}  // namespace client
