#pragma once
// The built-in equivalents of the Windows system libraries. Each entry point
// follows the plugin calling convention (pluginabi.h), so built-in and loaded
// libraries are called the same way.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "runtime/os/winapi/pluginabi.h"

namespace rt::os {

struct BuiltinEntry {
  const char* name;
  vh_entry fn;
};

struct BuiltinLibrary {
  const char* name;  // upper case, without ".DLL"
  std::span<const BuiltinEntry> entries;
};

// The entry tables, one per system library (user32.cpp, kernel32.cpp, ...).
const BuiltinLibrary& User32Library();
const BuiltinLibrary& Kernel32Library();
const BuiltinLibrary& Advapi32Library();
const BuiltinLibrary& Shell32Library();
const BuiltinLibrary& WinmmLibrary();

// The built-in library for `baseName` (no extension, any case); null when none.
const BuiltinLibrary* FindBuiltinLibrary(std::string_view baseName);

// Writes `text` and a zero byte into the buffer slot when they fit in
// `capacity` bytes (and in the slot). Returns whether it wrote.
bool WriteZeroTerminated(vh_arg* buffer, uint32_t capacity, std::string_view text);

}  // namespace rt::os
