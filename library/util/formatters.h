#pragma once
// Small formatters: hexadecimal bytes, times, short dates, right-aligned text.
// Optional parameters follow library/util/argument.h: NIL takes the default,
// another type raises an argument error. Every function may be called from any
// thread.

#include <string>
#include <string_view>

#include "runtime/core/date.h"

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
