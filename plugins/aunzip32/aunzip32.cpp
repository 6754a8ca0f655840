// The unzip library's entry points: settings are given one call at a time,
// then addUNZIP unpacks and answers the number of files unpacked. Messages
// go to the installed callback.

#include <mutex>
#include <string>

#include "plugins/aunzip32/unpacker.h"
#include "plugins/plugintext.h"
#include "runtime/os/files.h"
#include "runtime/os/winapi/pluginabi.h"

namespace unzip {
namespace {

std::mutex gMutex;  // the settings are one per process, like the original's
UnpackSettings gSettings;
// No function until one is installed; addUNZIP then runs without reporting.
vh_callback gCallback{nullptr, nullptr};

// Applies one change under the lock and returns 0, the answer of each settings call. Callers read
// their arguments beforehand, so the lock covers only the assignment.
int32_t Set(const std::function<void()>& change) {
  std::lock_guard lock(gMutex);
  change();
  return 0;
}

}  // namespace
}  // namespace unzip

using unzip::Set;

extern "C" {

// A const at namespace scope has internal linkage by default; this earlier extern declaration
// makes the symbol visible outside.
VH_EXPORT extern const int32_t vh_plugin_abi;
const int32_t vh_plugin_abi = VH_PLUGIN_ABI_VERSION;

// Puts the defaults back and drops the callback, so it has to come before the other settings
// calls.
VH_EXPORT int32_t vh_entry_addUNZIP_Initialise(vh_arg*, int32_t) {
  return Set([] {
    unzip::gSettings = unzip::UnpackSettings();
    unzip::gCallback = {nullptr, nullptr};
  });
}

VH_EXPORT int32_t vh_entry_addUNZIP_InstallCallback(vh_arg* args, int32_t n) {
  const vh_arg* slot = vh::Slot(args, n, 0);
  // An argument that is absent or not a callback removes the one installed.
  const vh_callback callback = slot && slot->kind == VH_CALLBACK ? slot->callback : vh_callback{nullptr, nullptr};
  return Set([callback] { unzip::gCallback = callback; });
}

VH_EXPORT int32_t vh_entry_addUNZIP_ArchiveName(vh_arg* args, int32_t n) {
  // Resolved at the time of this call, not when the archive is opened.
  const std::string name = rt::os::ResolvePath(vh::Text(args, n, 0));
  return Set([name] { unzip::gSettings.archive = name; });
}

VH_EXPORT int32_t vh_entry_addUNZIP_Include(vh_arg* args, int32_t n) {
  const std::string mask(vh::Text(args, n, 0));
  // An empty mask selects by the default "*.*", whereas an empty exclude mask leaves nothing out.
  return Set([mask] { unzip::gSettings.include = mask.empty() ? "*.*" : mask; });
}

VH_EXPORT int32_t vh_entry_addUNZIP_Exclude(vh_arg* args, int32_t n) {
  const std::string mask(vh::Text(args, n, 0));
  return Set([mask] { unzip::gSettings.exclude = mask; });
}

VH_EXPORT int32_t vh_entry_addUNZIP_RestoreStructure(vh_arg* args, int32_t n) {
  const bool restore = vh::Number(args, n, 0) != 0;
  return Set([restore] { unzip::gSettings.restoreStructure = restore; });
}

// 11 overwrites existing files, 12 leaves them alone.
VH_EXPORT int32_t vh_entry_addUNZIP_Overwrite(vh_arg* args, int32_t n) {
  // Any number other than 12 means overwriting.
  const auto mode = vh::Number(args, n, 0) == 12 ? unzip::Overwrite::Never : unzip::Overwrite::Always;
  return Set([mode] { unzip::gSettings.overwrite = mode; });
}

VH_EXPORT int32_t vh_entry_addUNZIP_ExtractTo(vh_arg* args, int32_t n) {
  const std::string_view given = vh::Text(args, n, 0);
  const std::string folder = given.empty() ? std::string(".") : rt::os::ResolvePath(given);
  return Set([folder] { unzip::gSettings.target = folder; });
}

// Works on a copy taken under the lock and unpacks after releasing it, so the callback may call
// the settings functions without deadlock; what they change counts from the next run. The settings
// stay in place afterwards.
VH_EXPORT int32_t vh_entry_addUNZIP(vh_arg*, int32_t) {
  unzip::UnpackSettings settings;
  vh_callback callback;
  {
    std::lock_guard lock(unzip::gMutex);
    settings = unzip::gSettings;
    callback = unzip::gCallback;
  }
  return unzip::Unpack(settings, [callback](int32_t message, const std::string& text) {
    // The converted text lives only until the callback returns, so a callback that keeps it must
    // copy it.
    if (callback.fn) callback.fn(callback.context, 0, message, vh::ProgramText(text).c_str());
  });
}

}  // extern "C"
