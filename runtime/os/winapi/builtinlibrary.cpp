/*
 * Finds a built-in library by its name in any case, and fills text buffers for the entry points.
 */
#include "runtime/os/winapi/builtinlibrary.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/text.h"

namespace rt::os {

const BuiltinLibrary* FindBuiltinLibrary(std::string_view baseName) {
  const std::string upper = Upper(baseName);
  for (const BuiltinLibrary* library : {&User32Library(), &Kernel32Library(), &Advapi32Library(),
                                        &Shell32Library(), &WinmmLibrary()}) {
    if (upper == library->name) return library;
  }
  return nullptr;
}

bool WriteZeroTerminated(vh_arg* buffer, uint32_t capacity, std::string_view text) {
  if (!buffer) return false;
  // The capacity comes from the caller, so the slot's real length limits it. "ABC" needs 4 bytes,
  // its zero byte included.
  capacity = std::min(capacity, buffer->length);
  if (text.size() + 1 > capacity) return false;
  std::memcpy(buffer->text, text.data(), text.size());
  buffer->text[text.size()] = '\0';
  return true;
}

}  // namespace rt::os
