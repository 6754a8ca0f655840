/*
 * Cuts delimited text into fields and rows, and normalises line ends. The matrix form is the array
 * form used twice, first with the row delimiter and then on each row with the column delimiter.
 * DOSCRs stands apart and is not applied by the splitters, so text with bare LF ends needs it
 * before a split at CR LF.
 */
#include "library/util/textsplit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/core/callstack.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

bool isBlankOrNoText(const rt::Value& v) { return !v.isText() || rt::Empty(v); }

}  // namespace

rt::ArrayPtr Str2Array(const rt::Value& cString, const rt::Value& cDelim, const rt::Value& csv) {
  RT_PROC("Str2Array");
  rt::ArrayPtr fields = rt::NewArray();
  bool csvQuotes = csv.isText() && csv.text().starts_with("csv");
  std::string delimiter = cDelim.isText() && !cDelim.text().empty() ? cDelim.text() : ",";
  if (!cString.isText() || cString.text().empty()) return fields;
  std::string text = rt::Trim(cString.text());
  // With a closing delimiter in place, the loop needs no special case for the last field: "a,b"
  // and "a,b," both give two fields. Text of blanks only is trimmed to nothing, becomes "," and
  // gives one empty field.
  if (!text.ends_with(delimiter)) text += delimiter;
  for (size_t start = 0, found; (found = text.find(delimiter, start)) != std::string::npos;
       start = found + delimiter.size()) {
    std::string field = text.substr(start, found - start);
    // Quotes are judged after the cut: "a,b" in quotes gives a without its quote, then b with the
    // closing quote still on it.
    if (csvQuotes && field.starts_with('"')) std::erase(field, '"');
    fields->items.emplace_back(std::move(field));
  }
  return fields;
}

rt::ArrayPtr Str2Matrix2(const rt::Value& cString, const rt::Value& cRowDelim,
                         const rt::Value& cColDelim, const rt::Value& CSV) {
  RT_PROC("Str2Matrix2");
  rt::Value rowDelimiter = isBlankOrNoText(cRowDelim) ? rt::Value(kCrLf) : cRowDelim;
  bool tab = cColDelim.isText() && cColDelim.text() == "\t";
  // A tab is let through by name, as the blank test would otherwise turn it into a comma.
  rt::Value columnDelimiter = isBlankOrNoText(cColDelim) && !tab ? rt::Value(",") : cColDelim;
  rt::ArrayPtr rows = Str2Array(cString, rowDelimiter);
  // The CSV option is used here only, so the row cut leaves quotes alone. "a,b\r\n\r\nc" gives
  // {a,b}, {} and {c}.
  for (rt::Value& row : rows->items) row = Str2Array(row, columnDelimiter, CSV);
  return rows;
}

std::string DOSCRs(std::string_view cText) {
  RT_PROC("DOSCRs");
  std::string withCrLf;
  withCrLf.reserve(cText.size() + cText.size() / 16);
  for (char c : cText) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  std::string result;
  result.reserve(withCrLf.size());
  for (size_t i = 0; i < withCrLf.size(); ++i) {
    result += withCrLf[i];
    // Drops the CR that the first pass put before an LF already preceded by one: CR LF became CR
    // CR LF and is CR LF again. Three CRs in a row leave two.
    if (withCrLf[i] == '\r' && i + 1 < withCrLf.size() && withCrLf[i + 1] == '\r') ++i;
  }
  return result;
}
