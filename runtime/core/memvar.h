#pragma once
// Memory variables: named public and private variables, and memory-variable
// files that save and restore them.
//
// Names compare without regard to case. Public variables are shared by every
// thread. Private variables belong to the running thread and live until the
// PrivateScope that was innermost when they were declared ends; a private
// hides a public or outer private of the same name.
//
// Memory-variable file (extension MemExt(), ".QVF"), all integers little-endian:
//   magic    4 bytes  "QVF" 0x1A
//   version  u16      1
//   count    u32      number of variables
//   count times:  name length u16, name bytes, value
//   trailer  u32      CRC-32 (crc32.h) of every byte before it
// A value is a type letter byte and its data:
//   'U' NIL         nothing
//   'C' text        u32 length, the bytes as they are
//   'N' number      8-byte IEEE double, u8 decimals (0 to 9; more are saved as 9)
//   'D' date        i32 Julian day number, 0 for the empty date
//   'L' logical     u8 0 or 1
//   'A' array       u32 element count, the elements' values (nested to any depth)
// Code blocks and objects cannot be saved: such variables are left out, and so
// are such elements (saved as NIL). An array that contains itself cannot be saved.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"

namespace rt {

// The extension of memory-variable files.
std::string MemExt();

// Declares a public variable. A new one holds false; an existing public keeps its value.
void DeclarePublic(std::string_view name);
// Declares a private variable of the running thread in the innermost private
// scope; it holds NIL. One already declared in that scope keeps its value.
void DeclarePrivate(std::string_view name);
// Sets every private variable of the running thread to NIL.
void ReleasePrivates();

// Whether a variable of that name is visible to the running thread.
bool IsMemvar(std::string_view name);
// The visible variable's value; NIL when there is none.
Value MemvarGet(std::string_view name);
// Assigns the visible variable; a name with none visible becomes a private in
// the innermost private scope, or a public when no scope is open.
void MemvarPut(std::string_view name, const Value& value);
// The names of the visible variables, publics first, each in declaration order.
std::vector<std::string> MemvarNames();

// True when `name` matches `pattern` ("*" any run, "?" one character), without regard to case.
bool MemvarNameMatches(std::string_view name, std::string_view pattern);

// Saves the visible variables whose names match `pattern` to `path`, replacing
// the file through a temporary file renamed into place; a replaced file keeps
// its permissions. A failure (a file with the read-only attribute included:
// OS code 5) raises a create or write error (retry allowed, default = give up)
// and returns false.
bool SaveMemvars(const std::string& path, std::string_view pattern = "*");
// The same for exactly the visible variables named in `names` (any case).
bool SaveMemvarsNamed(const std::string& path, const std::vector<std::string>& names);
// Restores every variable of the file at `path`, adding to those there are: a
// visible variable of a saved name takes the saved value, other names become
// publics. A file that cannot be read, is truncated or corrupt raises an error
// naming the file and returns false without changing any variable.
bool RestoreMemvars(const std::string& path);
// The same, restoring only the saved variables whose names `accept` takes.
bool RestoreMemvars(const std::string& path, const std::function<bool(const std::string&)>& accept);

// Ends the private variables declared while it was the innermost scope.
class PrivateScope {
 public:
  PrivateScope();
  ~PrivateScope();
  PrivateScope(const PrivateScope&) = delete;
  PrivateScope& operator=(const PrivateScope&) = delete;

 private:
  size_t privatesAtStart_;  // privates of the thread when the scope opened
};

}  // namespace rt
