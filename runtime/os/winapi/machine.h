#pragma once
// Facts about the machine and the account that the system-library
// equivalents report.

#include <cstdint>
#include <string>

namespace rt::os {

// The host name (the computer name of the Windows services), or the one the
// tests fixed (seams.h); "" when unknown.
std::string HostName();

// The login name of the account running the program, or the one the tests
// fixed; "" when unknown.
std::string LoginName();

struct MemoryFigures {
  uint64_t loadPercent = 0;  // share of physical memory in use
  uint64_t totalPhysical = 0;
  uint64_t availablePhysical = 0;
  uint64_t totalPageFile = 0;  // physical memory plus swap
  uint64_t availablePageFile = 0;
};

// Bytes of memory now, from the kernel's figures.
MemoryFigures ReadMemoryFigures();

}  // namespace rt::os
