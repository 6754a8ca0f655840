#pragma once
// The edit picture of a table field from its structure row.

#include <string>

#include "runtime/core/value.h"

// The picture of field aStruct ({name, type, length, decimals}): nines, one a
// digit place, with the application decimal separator (kpDecSep) before the
// decimals of a numeric field. lSep true groups the whole places by three with
// the system's thousands separator, one place longer for each. A row that is
// not a structure row raises an argument error.
std::string kpNumPict(const rt::Value& aStruct, const rt::Value& lSep = {});
