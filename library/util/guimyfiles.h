#pragma once
// GUIMYFILES, the utility part: value to text, text splitting, small
// formatters and binary array files. Optional parameters follow
// library/util/argument.h.

#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/core/value.h"

// ---- Value to text ----

// The one value-to-text conversion of logs, reports and the data file's key
// record, whose CRC depends on it byte for byte:
//   text       unchanged
//   number     its default text, with the decimals it carries ("12.50")
//   date       the date format with a four-digit year ("01/10/2008"), whatever
//              the century switch
//   logical    "T" or "F"
//   array      each element's text followed by a separator: ", " at level 0,
//              CR LF n times at level n; nLevel NIL means level 0, a number n
//              means level n + 1 (also for nested arrays); "" when empty
//   other      "<" type letter ">": "<U>" NIL, "<B>" code block, "<O>" object
std::string ToText(const rt::Value& xValue, const rt::Value& nLevel = {});

namespace util {
// ToText of each value, joined by single blanks.
std::string JoinToText(const rt::ValueList& values);
}  // namespace util

// ToText(x1) + " " + ToText(x2) + ...; "" without arguments.
template <class... Args>
std::string QQ2Str(const Args&... args) {
  return util::JoinToText({rt::Value(args)...});
}
// CR LF followed by QQ2Str of the same arguments: the line break comes first.
template <class... Args>
std::string Q2Str(const Args&... args) {
  return "\r\n" + QQ2Str(args...);
}

// ---- Text splitting ----

// cString cut at every cDelim ("," when not text or empty) into an array of
// texts, after trailing blanks are removed and a final delimiter is added when
// missing. With csv a text starting with "csv", a field whose first character
// is a double quote loses all its double quotes; delimiters inside quotes
// still split. A cString that is not text or is "" gives an empty array.
rt::ArrayPtr Str2Array(const rt::Value& cString, const rt::Value& cDelim = {},
                       const rt::Value& csv = {});
// cString cut into rows at cRowDelim (CR LF when not text or blank), each row
// cut into columns at cColDelim ("," when not text or blank; a single tab is
// kept) with Str2Array and the CSV option. An empty row gives an empty array.
rt::ArrayPtr Str2Matrix2(const rt::Value& cString, const rt::Value& cRowDelim = {},
                         const rt::Value& cColDelim = {}, const rt::Value& CSV = {});
// Line ends LF and CR LF as CR LF: every LF becomes CR LF, then every pair
// CR CR (from the left, without overlap) one CR. A lone CR stays.
std::string DOSCRs(std::string_view cText);

// ---- Small formatters ----

// Every byte as two upper-case hexadecimal digits and a blank: "61 62 63 ".
std::string str2hex(std::string_view cStr);
// Whole seconds as h:mm:ss, hours not limited to 24: 3725 gives "1:02:05".
// REQUIRES: Secs >= 0; a fraction is cut off.
std::string Secs2Time(double Secs);
// The last digit of the year, month and day: "81001" for 1 October 2008; five
// blanks for the empty date.
std::string y1md(rt::Date ddate);
// cVal trimmed at both ends and right-aligned in its own length.
std::string Rset(std::string_view cVal);

// ---- Binary array files ----
// The file holds the array block described in library/util/arrayfile.h with
// signed 2-byte counts and lengths (at most 32767). Numbers are stored in the
// fixed-width default form (rt::Str, leading blanks included), dates as DToC
// under the date format in force ("01/10/08"), read back with CToD. Files of
// kpWriteArray are not of this format.

// Writes a_, nested arrays included, replacing the file atomically; with
// lreadonly true the file is made read-only. False when the file cannot be
// written (a read-only file is not replaced) or a_ holds what the format cannot
// store: an object, a text or array over 32767, nesting deeper than 100 levels,
// or a date that would not read back as itself (its year outside the date
// window); the file is then left as it was. *error receives the reason.
bool gsavearray(const rt::ArrayPtr& a_, std::string_view fileName, const rt::Value& lreadonly = {},
                std::string* error = nullptr);
// The array stored in the file: empty when it cannot be opened or holds no
// complete count; as many elements as are whole when it is damaged. Code
// blocks come back as NIL. *error receives "" or why reading stopped.
rt::ArrayPtr GLoadArray(std::string_view fileName, std::string* error = nullptr);
// The workers of the two above on an open file handle (rt::FCreate, rt::FOpen),
// one array level each, nested arrays included. ElementOut writes a_'s block at
// the handle's position: false, writing nothing, when a_ holds what the format
// cannot store, false also when the write comes up short. ElementIn appends the
// elements of the block at the handle's position to a_ and leaves the handle
// just after it (at the end of a file that is cut short).
bool ElementOut(int handle, const rt::ArrayPtr& a_);
void ElementIn(int handle, const rt::ArrayPtr& a_);
