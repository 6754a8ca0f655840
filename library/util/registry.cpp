/*
 * Reads one registry text by opening the key, querying the value twice and closing the key. The
 * wrappers pass arguments by reference where the system writes back, and QueryRegistry judges the
 * queries by the size and buffer they leave, not by their results.
 */
#include "library/util/registry.h"

#include <algorithm>

#include "runtime/core/text.h"
#include "runtime/os/winapi/dllcall.h"

namespace {

using rt::Value;
using rt::os::DllArg;

constexpr const char* kAdvapi32 = "ADVAPI32.DLL";
constexpr int kQueryValueAccess = 1;
constexpr size_t kFirstReadBytes = 64;

std::string Printable(std::string text) {
  // Nulls become blanks first so that Trim can remove a terminating one: "PC1" with a null behind
  // it ends as "PC1".
  std::replace(text.begin(), text.end(), '\0', ' ');
  return rt::Trim(text);
}

}  // namespace

int RegOpenKeyExA(const Value& nHkeyClass, const std::string& cKeyName, const Value& nReserved, const Value& nAccess,
                  Value& nKeyHandle) {
  return rt::os::CallDll(kAdvapi32, "RegOpenKeyExA",
                         {nHkeyClass, cKeyName, nReserved, nAccess, DllArg::Ref(nKeyHandle)});
}

int RegQueryValueExA(const Value& nKeyHandle, const std::string& cEntry, const Value& nReserved, Value& nType,
                     Value& cName, Value& nSize) {
  return rt::os::CallDll(kAdvapi32, "RegQueryValueExA",
                         {nKeyHandle, cEntry, nReserved, DllArg::Ref(nType), DllArg::Ref(cName), DllArg::Ref(nSize)});
}

int RegCloseKey(const Value& nKeyHandle) { return rt::os::CallDll(kAdvapi32, "RegCloseKey", {nKeyHandle}); }

std::string QueryRegistry(const Value& nHKEY, const std::string& cKey, const std::string& cEntry) {
  Value buffer{std::string(kFirstReadBytes, ' ')}, size{int(kFirstReadBytes)}, type{0}, key{0};
  if (RegOpenKeyExA(nHKEY, cKey, Value(0), Value(kQueryValueAccess), key) == 0) {
    // A value longer than the first buffer answers with the size it needs.
    RegQueryValueExA(key, cEntry, Value(0), type, buffer, size);
    // The second buffer is made to the reported size: a value of 100 bytes is read into 100
    // blanks.
    if (size.numOr(0) > 0) {
      buffer = Value(std::string(size_t(size.num()), ' '));
      RegQueryValueExA(key, cEntry, Value(0), type, buffer, size);
    }
  }
  std::string text = buffer.textOr("");
  // After a failed open the buffer still holds its 64 starting blanks, which must not pass for a
  // value.
  if (rt::AllTrim(text).empty()) text.clear();
  // The handle starts at 0, so a key that was not opened is not closed.
  if (key.numOr(0) != 0) RegCloseKey(key);
  return Printable(text);
}
