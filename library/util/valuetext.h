#pragma once
// Values as text: the one conversion of logs, reports and the data file's key record.
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Every function may be called from any
// thread.

#include <string>

#include "runtime/core/value.h"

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
