#pragma once
// Texts split into arrays and matrices, and line ends made CR LF.
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Every function may be called from any
// thread.

#include <string>
#include <string_view>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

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
