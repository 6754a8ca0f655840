/*
 * Reads the host name, the account name and the memory figures from the system on each call,
 * keeping nothing in between. Both names take a value fixed in the seams first.
 */
#include "runtime/os/winapi/machine.h"

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/core/seams.h"

namespace rt::os {

std::string HostName() {
  if (auto fixed = seams::Current().hostName) return *fixed;
  char name[HOST_NAME_MAX + 1] = {};
  // The zeroed array keeps its last byte out of the call, so the name ends in a zero byte even
  // when cut.
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string LoginName() {
  if (auto fixed = seams::Current().userName) return *fixed;
  std::vector<char> scratch(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The found strings lie in scratch, so the name must be copied out before returning.
  if (getpwuid_r(geteuid(), &entry, scratch.data(), scratch.size(), &found) != 0 || !found) return {};
  return found->pw_name ? found->pw_name : "";
}

namespace {

// MemAvailable of /proc/meminfo in bytes, or `fallback` when it cannot be read.
uint64_t AvailableMemory(uint64_t fallback) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit) {
    if (key == "MemAvailable:") return kilobytes * 1024;
  }
  return fallback;
}

}  // namespace

MemoryFigures ReadMemoryFigures() {
  MemoryFigures m;
  struct sysinfo info {};
  if (sysinfo(&info) != 0) return m;
  // sysinfo counts in blocks of mem_unit bytes.
  const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  m.totalPhysical = info.totalram * unit;
  m.availablePhysical = AvailableMemory(info.freeram * unit);
  m.totalPageFile = m.totalPhysical + info.totalswap * unit;
  m.availablePageFile = m.availablePhysical + info.freeswap * unit;
  if (m.totalPhysical > 0) {
    // Multiplying first keeps the integer division useful: 6 of 8 units used gives 600 / 8 = 75,
    // not 0.
    m.loadPercent = (m.totalPhysical - m.availablePhysical) * 100 / m.totalPhysical;
  }
  return m;
}

}  // namespace rt::os
