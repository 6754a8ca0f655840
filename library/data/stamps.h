#pragma once
// Modification stamps: 6 bytes, three unsigned 16-bit numbers low byte first:
// the user's number in UserID.dbf, the days since 1 January 1980 and the time
// of day in units of 6 seconds. Each user (login and computer name, compared
// whole) gets a number the first time a stamp is made for them: 8225 in an
// empty table, else the last record's number + 1 (1 after 65535), assigned
// under the table's file lock so that two copies never share one.

#include <string>

#include "runtime/core/array.h"

// The stamp of the current user for now. The first call of a run looks the
// user up in UserID.dbf (adding them when new) and keeps the number.
std::string LastMod();
// {user name, computer name, date, time "hh:mm:ss"} of a stamp; names empty
// for a number not in the table; {"?", "?", empty date, "  :  :  "} for a blank stamp.
rt::ArrayPtr ModBy(const std::string& cLastMod);
// "User: " name " Term: " computer " on " date and time.
std::string Mod2Str(const std::string& cMod);

namespace data {

// Forgets the user's number: the next stamp looks the user up again.
void ForgetUserNumber();

}  // namespace data
