#include "client/csvrows.h"

#include <algorithm>
#include <cctype>

#include "runtime/core/numtext.h"

namespace client {

namespace {

// What a spreadsheet leaves in a cell that looks blank: blanks, tabs, line
// ends and no-break spaces (0xA0 in Windows-1252).
constexpr std::string_view kCellWhiteSpace = " \t\r\n\v\f\xA0";

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Puts `row`, as the file holds it, into `text` with its CR LF line ends made LF.
void AssignRowText(std::string& text, std::string_view row) {
  text.clear();
  for (size_t crlf; (crlf = row.find("\r\n")) != std::string_view::npos; row.remove_prefix(crlf + 2)) {
    text.append(row.substr(0, crlf));
    text += '\n';
  }
  text.append(row);
}

CsvCells SplitRow(std::string_view line) {
  CsvCells cells;
  line = WithoutTrailingBlanks(line);
  if (line.empty()) return cells;
  std::string cell;
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      cell += c;  // a doubled quote in a quoted cell
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.push_back(std::move(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.empty() || line.back() != ',') cells.push_back(std::move(cell));
  return cells;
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
  std::string_view line = text.substr(from, end - from);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return {line, end + 1};
}

// True when `line` leaves a double quote open that was closed before it, or
// closes one left open: it holds an odd number of them.
bool TogglesQuote(std::string_view line) { return std::ranges::count(line, '"') % 2 == 1; }

// Calls `visit` with each row of `text` (as the file holds it, from the start
// of its first line to the end of its last, line ends between), the line
// (from 1) it begins on and whether it leaves a double quote open, until it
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
    if (!visit(text.substr(from, end - from), line, open)) return;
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

}  // namespace

void ForEachCsvRow(std::string_view text, const std::function<bool(const CsvRow&)>& visit) {
  CsvRow current;
  ForEachRow(text, [&](std::string_view row, size_t line, bool unclosedQuote) {
    AssignRowText(current.text, row);
    current.cells = SplitRow(current.text);
    current.line = line;
    current.unclosedQuote = unclosedQuote;
    return visit(current);
  });
}

std::optional<FoundCsvRow> FindCsvRow(std::string_view text,
                                      const std::function<bool(size_t index, const CsvRow&)>& matches) {
  std::optional<FoundCsvRow> found;
  size_t index = 0;
  ForEachCsvRow(text, [&](const CsvRow& row) {
    if (matches(index, row)) found = FoundCsvRow{index, row};
    ++index;
    return !found;
  });
  return found;
}

std::optional<CsvRow> CsvRowAt(std::string_view text, size_t index) {
  auto found = FindCsvRow(text, [index](size_t i, const CsvRow&) { return i == index; });
  if (!found) return std::nullopt;
  return std::move(found->row);
}

std::optional<size_t> FirstRowWiderThan(std::string_view text, size_t most) {
  std::optional<size_t> wider;
  ForEachRow(text, [&](std::string_view row, size_t line, bool) {
    if (CountCells(row) > most) wider = line;
    return !wider;
  });
  return wider;
}

bool IsBlankCell(std::string_view cell) { return TrimmedCell(cell).empty(); }

std::string_view TrimmedCell(std::string_view cell) {
  const size_t first = cell.find_first_not_of(kCellWhiteSpace);
  if (first == std::string_view::npos) return {};
  return cell.substr(first, cell.find_last_not_of(kCellWhiteSpace) + 1 - first);
}

double CellNumber(std::string_view cell) { return rt::Val(CellFigureText(cell)).value; }

std::string CellFigureText(std::string_view cell) { return ReadLeadingNumber(cell).text; }

bool HasExponent(std::string_view cell) {
  const LeadingNumber number = ReadLeadingNumber(cell);
  if (number.text.find_first_of("0123456789") == std::string::npos) return false;
  size_t i = number.end;
  if (i >= cell.size() || (cell[i] != 'e' && cell[i] != 'E')) return false;
  if (++i < cell.size() && (cell[i] == '+' || cell[i] == '-')) ++i;
  return i < cell.size() && IsDigit(cell[i]);
}

}  // namespace client
