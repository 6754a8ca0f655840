#pragma once
// A snapshot of a record's field values, to tell whether an edit changed it,
// list the changes or undo them, with a stack for nested edits. One snapshot
// and one stack for the whole process. Values compare exactly: a text cut
// short is a change.

#include "runtime/core/value.h"

// cMode begins with one or more command words, each carried out when it
// matches, in this order: "Begin" (snapshot of the current record), "HasChanged"
// (the snapshot's record differs from it), "RollBack" (writes it back; the caller
// holds the record), "IsSameData" (the current record equals it), "ListChanges"
// ({field, current value, snapshot value} of each difference), "Push", "Pop",
// "ClearAll" (empties the stack) and "Clear" (drops the snapshot). Fields named
// in aExceptions (a name or an array, upper-cased and trimmed in place) are left
// out. Another cMode is logged and shown; the result is then false.
rt::Value MyTransaction(const rt::Value& cMode, const rt::Value& aExceptions = {});
