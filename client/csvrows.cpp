#include "client/csvrows.h"

#include <cctype>

#include "runtime/core/numtext.h"

namespace client {

namespace {

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

CsvCells SplitRow(std::string_view line) {
  CsvCells cells;
  line = WithoutTrailingBlanks(line);
  if (line.empty()) return cells;
  std::string cell;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') {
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
    if (c == '"') quoted = !quoted;
    separators += endsInSeparator;
  }
  return separators + (endsInSeparator ? 0 : 1);
}

// Calls `visit` with each line of `text` (its line end dropped) until it answers false.
void ForEachLine(std::string_view text, const auto& visit) {
  text = WithoutTrailingBlanks(text);
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!visit(line) || end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

// Calls `visit` with the text of each row of `text` and the line (from 1) it
// begins on, until it answers false. A line that leaves a double quote open
// goes on in the next line; a quote still open at the end ends with the text.
void ForEachRow(std::string_view text, const auto& visit) {
  std::string row;
  size_t line = 0, first = 0;
  bool quoted = false, stopped = false;
  ForEachLine(text, [&](std::string_view part) {
    ++line;
    if (quoted) {
      row += '\n';
    } else {
      row.clear();
      first = line;
    }
    row += part;
    for (char c : part) quoted ^= c == '"';
    if (quoted) return true;  // the row goes on in the next line
    stopped = !visit(std::string_view(row), first);
    return !stopped;
  });
  if (quoted && !stopped) visit(std::string_view(row), first);
}

bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The number CellNumber reads at the start of `cell`, and where it ends.
struct LeadingNumber {
  std::string text;  // sign, digits and point, the thousands commas left out
  size_t end = 0;
};

LeadingNumber ReadLeadingNumber(std::string_view cell) {
  std::string number;
  size_t i = cell.find_first_not_of(' ');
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
  ForEachRow(text, [&](std::string_view row, size_t line) {
    current.cells = SplitRow(row);
    current.line = line;
    current.text.assign(row);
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
  ForEachRow(text, [&](std::string_view row, size_t line) {
    if (CountCells(row) > most) wider = line;
    return !wider;
  });
  return wider;
}

bool IsBlankCell(std::string_view cell) { return cell.find_first_not_of(" \t\r\n\v\f\xA0") == std::string_view::npos; }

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
