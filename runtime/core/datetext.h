#pragma once
// Dates to text and back, and the time of day.
//
// DToC and CToD follow the date format (SET 4, "dd/mm/yy" by default) with its
// year field widened to four digits while the century switch (SET 40) is on and
// narrowed to two while it is off. A two-digit year read by CToD falls in the
// hundred years that begin at the epoch (SET 5): with epoch 1976, "75" is 2075
// and "76" is 1976.

#include <string>
#include <string_view>

#include "runtime/core/date.h"
#include "runtime/core/value.h"

namespace rt {

// The date format in force, with the year field as the century switch says:
// "dd/mm/yyyy" or "dd/mm/yy".
std::string DateFormat();

// The date as text in the date format; the empty date gives the format's
// separators with blanks in place of the digits ("  /  /  ").
std::string DToC(Date date);
// The date written in the date format. Day, month and year are read as the
// first three runs of digits, in the format's order. Blanks, a missing field or
// a day that does not exist give the empty date.
Date CToD(std::string_view text);

// "YYYYMMDD", or eight blanks for the empty date.
std::string DToS(Date date);
// The date of an eight-digit "YYYYMMDD" text; the empty date for anything else.
Date SToD(std::string_view text);

// The clock: the local time, or the one the tests fixed (seams.h).

// The local time of day as "hh:mm:ss" (24-hour clock).
std::string Time();
// Seconds since local midnight with hundredths (2 decimals). It jumps back at
// midnight and when the clock is set: not for measuring time spans.
Number Seconds();
// Seconds from an arbitrary start that never go back, also across midnight
// and clock changes: for time-outs and idle checks.
double MonotonicSeconds();

}  // namespace rt
