#pragma once
// Keeping the user log from growing without end: when it holds nTest records
// or more, "save" archives the whole log (as MM-DD-YY.log in the program
// folder's archive folder) and starts a new one, any other mode keeps only
// the newest nSave records. The trim has the log to itself from the count to
// the end, so no note is lost (kpLog waits a moment for it); every step is
// checked, and its note is written only when it succeeded.

#include "runtime/core/value.h"

// nTest 2500, nSave 1500 and cMode "purge" when NIL.
void kpLogsize(const rt::Value& nTest = {}, const rt::Value& nSave = {}, const rt::Value& cMode = {});
