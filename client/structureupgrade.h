#pragma once
// Bringing one table into line with a wanted field list: created when
// missing; otherwise compared field by field and, when anything differs,
// rebuilt through a temporary copy that is swapped in safely.

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

namespace client {

// Creates or upgrades the table cFilename (cDatapath is put in front when it
// is not in the name) to apFields, rows {name, type, width, decimals}; the
// names in apFields become trimmed and upper case. Returns the changes found,
// rows {text, field}: "Removed " (stored order), then "Added ", "Different "
// and "Moved " (wanted order), then at most one "Corrupt " {"Record", n}.
// Names are compared exactly. The table is replaced only after the copy holds
// every record: old table to a backup name, copy to the name, backup erased
// last; a failure says what failed, keeps the old table, and returns an empty
// list. The current work area is as it was.
rt::ArrayPtr kpCheckDbfStuc(std::string cFilename, const rt::ArrayPtr& apFields);

// True when both are arrays of equal length whose elements are equal in turn
// (arrays recursively; texts with the "=" comparison in force; blocks,
// objects and NILs when their types agree).
bool AreArraysSame(const rt::Value& a1, const rt::Value& a2);

}  // namespace client

namespace client {

// The rename the swap uses (rt::FRename by default: 0 when renamed); tests put
// in one that fails. Returns the one before.
using RenameFn = int (*)(std::string_view oldName, std::string_view newName);
RenameFn SetUpgradeRename(RenameFn rename);

}  // namespace client
