/*
 * Builds the Error for a table failure and either throws it or reports it. Fail and Note share
 * TableError, so a thrown error and a noted one are filled in alike; FailOpen and LockOrFail only
 * word the message and end in Fail. The note sink is one for the whole process and is read and set
 * under gNoteMutex.
 */
#include "runtime/table/tablefault.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "runtime/core/forcedend.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/file.h"

namespace rt::table {

namespace {

std::mutex gNoteMutex;
std::function<void(const ErrorPtr&)> gNoteSink;

ErrorPtr TableError(int genCode, std::string description, std::string fileName, int errnoValue) {
  // A read or write that failed says why, as the system tells it.
  const bool io = genCode == gen::kRead || genCode == gen::kWrite;
  // The caller may have put the system's text in already: "Table cannot be written: No space left
  // on device" with ENOSPC stays as it is.
  if (io && errnoValue != 0 && description.find(std::strerror(errnoValue)) == std::string::npos) {
    description += std::string(": ") + std::strerror(errnoValue);
  }
  ErrorPtr e = MakeError(genCode, std::move(description), {}, "DBFNTX");
  e->fileName = std::move(fileName);
  e->osCode = os::ErrorFromErrno(errnoValue);
  return e;
}

}  // namespace

void Fail(int genCode, std::string description, std::string fileName, int errnoValue) {
  throw TableFault{TableError(genCode, std::move(description), std::move(fileName), errnoValue)};
}

void Note(int genCode, std::string description, std::string fileName, int errnoValue) {
  const ErrorPtr e = TableError(genCode, std::move(description), std::move(fileName), errnoValue);
  e->severity = 1;  // a warning: nothing failed
  std::function<void(const ErrorPtr&)> sink;
  {
    // The sink is copied under the mutex and called after it is released, so a sink that itself
    // calls Note or SetNoteSink does not deadlock.
    std::lock_guard lock(gNoteMutex);
    sink = gNoteSink;
  }
  if (sink) return sink(e);
  std::fprintf(stderr, "%s: %s\n", e->fileName.c_str(), e->description.c_str());
}

void SetNoteSink(std::function<void(const ErrorPtr&)> sink) {
  std::lock_guard lock(gNoteMutex);
  gNoteSink = std::move(sink);
}

void FailOpen(const std::string& what, const std::string& path, int error) {
  if (error == os::File::kNotRegular) Fail(gen::kOpen, what + " is not a regular file (a pipe or a device)", path);
  Fail(gen::kOpen, what + " cannot be opened: " + std::strerror(error), path, error);
}

void LockOrFail(os::File& file, int64_t start, int64_t length, os::LockKind kind, const std::string& what) {
  bool locked;
  {
    // Covers the wait alone: it ends with this block, before a refusal is thrown.
    const TableWorkWaits waiting(file.path());  // the holder may never let go
    locked = file.lockWait(start, length, kind);
  }
  if (locked) return;
  const int error = file.error();
  Fail(gen::kLock, what + " cannot be locked: " + std::strerror(error), file.path(), error);
}

}  // namespace rt::table
