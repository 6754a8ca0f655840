// ADVAPI32 equivalents. The registry holds one key the program reads: the
// computer name under HKEY_LOCAL_MACHINE, which answers the host name. The
// user name is the account's login name.

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "runtime/core/text.h"
#include "runtime/os/winapi/builtinlibrary.h"
#include "runtime/os/winapi/machine.h"

namespace rt::os {

namespace {

using vh::Buffer;
using vh::Number;
using vh::NumberRef;
using vh::Text;

constexpr int32_t kSuccess = 0;
constexpr int32_t kFileNotFound = 2;
constexpr int32_t kInvalidHandle = 6;
constexpr int32_t kMoreData = 234;
constexpr int32_t kLocalMachine = static_cast<int32_t>(0x80000002u);
constexpr int32_t kRegSz = 1;
constexpr char kComputerNameKey[] = "SYSTEM/CURRENTCONTROLSET/CONTROL/COMPUTERNAME/COMPUTERNAME";

std::mutex gKeysMutex;
std::set<int32_t> gOpenKeys;
int32_t gNextKey = 0x100;

bool IsComputerNameKey(int32_t root, std::string_view subKey) {
  std::string path = Upper(subKey);
  std::replace(path.begin(), path.end(), '\\', '/');
  while (!path.empty() && path.front() == '/') path.erase(0, 1);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return root == kLocalMachine && path == kComputerNameKey;
}

bool IsOpenKey(int32_t key) {
  std::lock_guard lock(gKeysMutex);
  return gOpenKeys.count(key) > 0;
}

// (root, sub key, reserved, access, @key handle) -> 0 or a system error code.
int32_t RegOpenKeyExA(vh_arg* args, int32_t n) {
  vh_arg* handle = NumberRef(args, n, 4);
  if (!handle) return kInvalidHandle;
  if (!IsComputerNameKey(Number(args, n, 0), Text(args, n, 1))) return kFileNotFound;
  std::lock_guard lock(gKeysMutex);
  handle->number = gNextKey++;
  gOpenKeys.insert(handle->number);
  return kSuccess;
}

// (key, value name, reserved, @type, @data, @size). The computer name is a
// text value whose size counts its zero byte. Data that does not fit leaves
// the buffer alone, sets the size needed and answers "more data".
int32_t RegQueryValueExA(vh_arg* args, int32_t n) {
  if (!IsOpenKey(Number(args, n, 0))) return kInvalidHandle;
  if (Upper(Text(args, n, 1)) != "COMPUTERNAME") return kFileNotFound;
  const std::string name = HostName();
  const auto needed = static_cast<int32_t>(name.size() + 1);
  if (vh_arg* type = NumberRef(args, n, 3)) type->number = kRegSz;
  vh_arg* size = NumberRef(args, n, 5);
  vh_arg* data = Buffer(args, n, 4);
  if (!data) {
    if (size) size->number = needed;
    return kSuccess;
  }
  if (!size) return kInvalidHandle;
  if (!WriteZeroTerminated(data, static_cast<uint32_t>(size->number), name)) {
    size->number = needed;
    return kMoreData;
  }
  size->number = needed;
  return kSuccess;
}

int32_t RegCloseKey(vh_arg* args, int32_t n) {
  std::lock_guard lock(gKeysMutex);
  return gOpenKeys.erase(Number(args, n, 0)) ? kSuccess : kInvalidHandle;
}

// (buffer, @size): the name and a zero byte, size counting the zero byte;
// 0 with the size needed when the buffer is too small.
int32_t GetUserNameA(vh_arg* args, int32_t n) {
  vh_arg* size = NumberRef(args, n, 1);
  if (!size) return 0;
  const std::string name = LoginName();
  const auto needed = static_cast<int32_t>(name.size() + 1);
  const bool written = WriteZeroTerminated(Buffer(args, n, 0), static_cast<uint32_t>(size->number), name);
  size->number = needed;
  return written ? 1 : 0;
}

constexpr BuiltinEntry kEntries[] = {
    {"RegOpenKeyExA", RegOpenKeyExA},
    {"RegQueryValueExA", RegQueryValueExA},
    {"RegCloseKey", RegCloseKey},
    {"GetUserNameA", GetUserNameA},
};

}  // namespace

const BuiltinLibrary& Advapi32Library() {
  static const BuiltinLibrary library{"ADVAPI32", kEntries};
  return library;
}

}  // namespace rt::os
