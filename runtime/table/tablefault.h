#pragma once
// Failures inside the table engine travel as TableFault up to the function the
// program called, which hands the Error to the thread's error block.

#include <string>

#include "runtime/core/error.h"

namespace rt::table {

struct TableFault {
  ErrorPtr error;
};

// Throws a TableFault with subsystem "DBFNTX".
[[noreturn]] void Fail(int genCode, std::string description, std::string fileName = {},
                       int osCode = 0);

}  // namespace rt::table
