// KERNEL32 equivalents: clock, computer name, folders, mount points, short
// paths and memory figures, with the results and buffer rules of the
// Windows functions the program calls.

#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/os/files.h"
#include "runtime/os/winapi/builtinlibrary.h"
#include "runtime/os/winapi/machine.h"

namespace rt::os {

namespace {

using vh::Buffer;
using vh::Number;
using vh::NumberRef;
using vh::Text;

// Milliseconds since the machine started, wrapping at 2^32 like the original.
int32_t GetTickCount(vh_arg*, int32_t) {
  timespec ts{};
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

// (buffer, @size): the name and a zero byte; size becomes the name's length.
// A buffer too small answers 0 with size set to the length needed.
int32_t GetComputerNameA(vh_arg* args, int32_t n) {
  vh_arg* size = NumberRef(args, n, 1);
  if (!size) return 0;
  const std::string name = HostName();
  if (!WriteZeroTerminated(Buffer(args, n, 0), static_cast<uint32_t>(size->number), name)) {
    size->number = static_cast<int32_t>(name.size() + 1);
    return 0;
  }
  size->number = static_cast<int32_t>(name.size());
  return 1;
}

int32_t CreateDirectoryA(vh_arg* args, int32_t n) { return MakeFolder(Text(args, n, 0)) ? 1 : 0; }

int32_t RemoveDirectoryA(vh_arg* args, int32_t n) { return RemoveFolder(Text(args, n, 0)) ? 1 : 0; }

// The mount points of device file systems, "/" first, as zero-terminated
// strings followed by one more zero byte.
std::string MountPointList() {
  std::vector<std::string> points{"/"};
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point;
    fields >> device >> point;
    if (device.rfind("/dev/", 0) != 0) continue;
    if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
  }
  std::string list;
  for (const std::string& p : points) list += p + '\0';
  return list;  // the final zero byte is written by the caller
}

// (buffer length, buffer): the length written without the final zero byte, or
// the length needed (with it) when the buffer is too small.
int32_t GetLogicalDriveStringsA(vh_arg* args, int32_t n) {
  const std::string list = MountPointList();
  if (!WriteZeroTerminated(Buffer(args, n, 1), static_cast<uint32_t>(Number(args, n, 0)), list)) {
    return static_cast<int32_t>(list.size() + 1);
  }
  return static_cast<int32_t>(list.size());
}

// Linux has no short names: the short form of an existing path is the path.
int32_t GetShortPathNameA(vh_arg* args, int32_t n) {
  const std::string_view given = Text(args, n, 0);
  const std::string path = ResolvePath(given);
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
  if (!WriteZeroTerminated(Buffer(args, n, 1), static_cast<uint32_t>(Number(args, n, 2)), given)) {
    return static_cast<int32_t>(given.size() + 1);
  }
  return static_cast<int32_t>(given.size());
}

void PutLittleEndian(char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// (32-byte record): length, load, then total/available physical, page file
// and virtual memory. Figures are capped at 2^31 - 1, as the original does
// for 32-bit programs, so that readers of signed figures never see a negative.
int32_t GlobalMemoryStatus(vh_arg* args, int32_t n) {
  vh_arg* record = Buffer(args, n, 0);
  if (!record || record->length < 32) return 0;
  const MemoryFigures m = ReadMemoryFigures();
  const uint64_t figures[8] = {32, m.loadPercent, m.totalPhysical, m.availablePhysical,
                               m.totalPageFile, m.availablePageFile, 0x7FFFFFFF, 0x7FFFFFFF};
  for (int i = 0; i < 8; ++i) {
    PutLittleEndian(record->text + 4 * i, static_cast<uint32_t>(std::min<uint64_t>(figures[i], 0x7FFFFFFF)));
  }
  return 0;
}

constexpr BuiltinEntry kEntries[] = {
    {"GetTickCount", GetTickCount},
    {"GetComputerNameA", GetComputerNameA},
    {"CreateDirectoryA", CreateDirectoryA},
    {"RemoveDirectoryA", RemoveDirectoryA},
    {"GetLogicalDriveStringsA", GetLogicalDriveStringsA},
    {"GetShortPathNameA", GetShortPathNameA},
    {"GlobalMemoryStatus", GlobalMemoryStatus},
};

}  // namespace

const BuiltinLibrary& Kernel32Library() {
  static const BuiltinLibrary library{"KERNEL32", kEntries};
  return library;
}

}  // namespace rt::os
