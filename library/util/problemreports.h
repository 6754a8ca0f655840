#pragma once
// GUIMYFILES: where the program was when something went wrong, as text.
// Call level n counts outwards from the routine that asks: 0 is the routine
// itself, 1 its caller. Lines end in CR LF.

#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/value.h"

namespace rt::table {
class WorkArea;
}

// The call chain from the caller's caller outwards, one line a level:
// "  :Called from NAME(LINE)  " CR LF; "" when there is no such level.
std::string MyStack();
// Appends a problem report (date, time, machine and user, cMsg when it is a
// text, the call chain and the open tables) to VERUVERE.ZID in the report
// folder (MySystemPath) through MyFileAppend. The current work area is the
// same afterwards.
void MyErrMsg(const rt::Value& cMsg);
// Appends an error entry (date, time, user, each value, the call chain) to
// the error log in the current folder: Varnholt.PRN, or the next name of its
// series that takes it (util/errorlogfiles.h). Shows nothing: an entry no
// name takes goes to standard error, with why, and the caller carries on.
void ErrLog(const rt::ValueList& values);

namespace util {

// The call levels from `firstLevel` (counted from the caller of CallChain)
// outwards while a level has a name, each as before + NAME(LINE) + after.
std::string CallChain(int firstLevel, std::string_view before, std::string_view after);
// The alias cut or padded with blanks to the 12 characters of the table lists.
std::string AliasColumn(const std::string& alias);
// Calls `visit` with each open work area 1 to 199 that has an alias, in
// order, with that area selected; the area current before is current again after.
void ForEachTableArea(const std::function<void(int number, rt::table::WorkArea& area)>& visit);

}  // namespace util
