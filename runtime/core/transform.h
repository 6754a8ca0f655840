#pragma once
// Transform: a value as text formatted by a picture.
//
// A picture is an optional function part, "@" followed by function letters and
// ended by a blank or the end, then an optional template:
//   "@!"   texts in capitals
//   "@R"   template literals are inserted into a text instead of replacing its characters
//   "@K"   for edit fields only (clear on the first key); no effect here
// Template characters:
//   "9" "#" a digit place of a number; any character of a text
//   "A" "N" "X" "L"  any character of a text; "L" also shows a logical as T or F
//   "!"     a character of a text in capitals
//   "."     the decimal point of a number
//   ","     a thousands mark of a number, shown only between digits
//   other   a literal, shown as it stands (template letters are capitals only)
// Results:
//   text     one character per template place, cut or padded with blanks;
//            without "@R" a literal replaces the text character at its place.
//            Without a template the text as it is.
//   number   digits right-aligned in the places before the point, rounded
//            (decimally, half away from zero) to the places after it; a minus
//            sign just left of the first digit; a number that does not fit
//            gives asterisks over the whole template. A template without digit
//            places counts as none: Str(n).
//   date     DToC (the date format decides; a template does not change it).
//   logical  "T" or "F" ("Y" or "N" with a "Y" template).
//   NIL and others: "".

#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt {

std::string Transform(const Value& value, std::string_view picture);

}  // namespace rt
