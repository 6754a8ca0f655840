#pragma once
// Starting the program's procedures by name: in a thread of their own
// (kpLaunchpad) or in the calling thread (the menu's actions). A name no
// module has registered yet is reported to the user, not raised.

#include <string>

#include "runtime/core/value.h"

namespace client {

// Clears the menu's help text, then starts the procedure cFuncName (any
// case) in a new thread with 25 arguments, NIL beyond those given, and
// returns at once. A name not registered is reported and nothing starts.
void kpLaunchpad(const std::string& cFuncName, rt::ValueList args = {});

// Runs the procedure cFuncName (any case) with args in the calling thread;
// a name not registered is reported. Returns its result, NIL when not run.
rt::Value RunByName(const std::string& cFuncName, rt::ValueList args = {});

}  // namespace client
