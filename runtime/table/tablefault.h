#pragma once
// Failures inside the table engine travel as TableFault up to the function the
// program called, which hands the Error to the thread's error block.

#include <functional>
#include <string>

#include "runtime/core/error.h"
#include "runtime/os/file.h"

namespace rt::table {

struct TableFault {
  ErrorPtr error;
};

// Throws a TableFault with subsystem "DBFNTX". The error's OS code is the
// Windows-style code of `errnoValue` (os/errorcodes.h), as every layer
// reports it: 112 for a full disk, 32 for a file in use (EBUSY). A failed
// read or write (gen::kRead, gen::kWrite) adds the system's text of the errno.
[[noreturn]] void Fail(int genCode, std::string description, std::string fileName = {},
                       int errnoValue = 0);
// Tells of something the engine did on its own that a user must be able to
// find later (a journal of another table set aside): the error, built as
// Fail builds it, goes to the sink the program installs (its error log);
// without one, to stderr. Never throws.
void Note(int genCode, std::string description, std::string fileName, int errnoValue = 0);
void SetNoteSink(std::function<void(const ErrorPtr&)> sink);
// Throws the open error for `what` ("Table") at `path`, whose open failed
// with `error` (an errno, or os::File::kNotRegular).
[[noreturn]] void FailOpen(const std::string& what, const std::string& path, int error);
// Waits for a lock on `file` (`what`: "Table", "Memo file", "Index"). A lock
// the system refuses throws TableFault kLock naming the file: what the lock
// guards must not go on unguarded.
void LockOrFail(os::File& file, int64_t start, int64_t length, os::LockKind kind, const std::string& what);

}  // namespace rt::table
