#pragma once
// The get base class's reading of edit text into typed values: what a user
// types into an entry field reaches its variable through these.

#include <string>
#include <string_view>

#include "runtime/core/get.h"
#include "runtime/core/value.h"

namespace controls {

// What the number reading takes from its field.
struct NumberReading {
  std::string cEuro;              // "E": the system's decimal separator is the decimal point
  int bufferLength = 0;           // the field's buffer length
  std::string systemDecimal = ".";  // the system's decimal separator (kpDecSep("OS"))
};

// The reading of a field with `cEuro` and `bufferLength`, under the system's separator.
NumberReading NumberReadingOf(std::string_view cEuro, int bufferLength);

// The field's current value (currentVal): the engine's untransformed buffer for
// a text, else kpXform of its buffer by its type.
rt::Value CurrentValue(const rt::Get& get, const NumberReading& field);

}  // namespace controls

// cData read as type cType: "C" and "M" unchanged; "L" true for a text within
// "YT" in any case; "N" Val of kpNumClean(cData); "D" CToD (the empty date for
// an impossible or blank date); anything else NIL.
rt::Value kpXform(std::string_view cData, std::string_view cType, const controls::NumberReading& field);
// cNum as a plain number text: only digits, "-" and the decimal point kept
// (the system's separator when cEuro is "E", else "."), a kept "," written as
// ".", padded on the left with blanks to the field's buffer length.
std::string kpNumClean(std::string_view cNum, const controls::NumberReading& field);
// True when cDate is blank apart from separators or a whole valid date in the
// date format in force; a date typed only in part is refused.
bool kpOkDate(std::string_view cDate);
// True when cBuffer holds nothing but blanks apart from "-", "/", "(" and ")".
bool kpmPicMT(std::string_view cBuffer);
// The number of characters of cStr that are not Chr(0).
int kpLen(std::string_view cStr);
