/*
 * Loads libraries by name and calls their entry points with the program's values. OpenLibrary
 * takes a built-in library or else a plugin file, and LoadDll files it under a number in gHandles.
 * A call looks the handle up, finds the entry, turns the arguments into slots, runs the native
 * code and copies changed slots back to arguments passed by reference. Libraries are shared
 * pointers, so one that is unloaded stays in memory until the last prepared call lets go of it.
 * gHandlesMutex guards the handle table only and is not held while an entry runs.
 */
#include "runtime/os/winapi/dllcall.h"

#include <dirent.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/core/text.h"
#include "runtime/os/winapi/builtinlibrary.h"

namespace rt::os {

namespace {

// A code block handed to a library as a native callback.
struct CallbackBlock {
  Value block;
  // The context is the CallbackBlock that keep() handed out. A null text reaches the block as "",
  // and an answer that is not a number becomes 0.
  static int32_t Call(void* context, int32_t window, int32_t message, const char* text) {
    auto* self = static_cast<CallbackBlock*>(context);
    ValueList args{Value(window), Value(message), Value(std::string(text ? text : ""))};
    Value answer = EvalList(self->block, args);
    return answer.isNumber() ? static_cast<int32_t>(answer.num()) : 0;
  }
};

}  // namespace

// A library's code and the callbacks handed to it, alive while any handle or
// prepared call refers to it.
struct LoadedLibrary {
  // OpenLibrary sets exactly one of builtin and module before it hands the library out.
  const BuiltinLibrary* builtin = nullptr;
  void* module = nullptr;  // dlopen handle of a plugin
  std::mutex callbacksMutex;
  std::vector<std::unique_ptr<CallbackBlock>> callbacks;

  // The members are destroyed after this body, so the callback blocks still exist while the
  // plugin's own unloading code runs.
  ~LoadedLibrary() {
    if (module) dlclose(module);
  }

  // Entry names must match in case, for built-in libraries and plugins alike. Null when there is
  // no such entry.
  vh_entry find(std::string_view entry) const {
    if (builtin) {
      for (const BuiltinEntry& e : builtin->entries) {
        if (entry == e.name) return e.fn;
      }
      return nullptr;
    }
    const std::string symbol = VH_ENTRY_PREFIX + std::string(entry);
    return reinterpret_cast<vh_entry>(dlsym(module, symbol.c_str()));
  }

  // The library may store the callback and use it after the call returns, so blocks are kept until
  // the library goes. Each is allocated on its own, so its address holds when the vector grows.
  vh_callback keep(const Value& block) {
    std::lock_guard lock(callbacksMutex);
    callbacks.push_back(std::make_unique<CallbackBlock>(CallbackBlock{block}));
    return vh_callback{&CallbackBlock::Call, callbacks.back().get()};
  }
};

namespace {

std::mutex gHandlesMutex;
std::map<int, std::shared_ptr<LoadedLibrary>> gHandles;
// Handles begin at 1 because LoadDll answers 0 for a failure.
int gNextHandle = 1;

// The name without a ".dll" ending; empty when it is not a bare library name.
std::string BaseName(std::string_view name) {
  std::string base = AllTrim(name);
  // "USER32.dll" becomes "USER32". A bare ".dll" is left alone and then refused for its dot, as is
  // any name holding a path.
  if (base.size() > 4 && Upper(base.substr(base.size() - 4)) == ".DLL") base.resize(base.size() - 4);
  if (base.empty()) return {};
  for (char c : base) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain) return {};
  }
  return base;
}

// The folder of the running executable, whatever the current folder is; "" when the link cannot be
// read, which FindPluginIn takes as no folder.
std::string ProgramFolder() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// The plugin file for `base` in `folder`, matched without regard to case.
std::optional<std::string> FindPluginIn(const std::string& folder, const std::string& base) {
  if (folder.empty()) return std::nullopt;
  const std::string lower = Lower(base);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* entry = readdir(dir)) {
    const std::string name = Lower(entry->d_name);
    // "Foo" finds "libfoo.so" as well as "FOO.so". When several fit, the first that readdir yields
    // is taken, so the choice has no fixed order.
    if (name == "lib" + lower + ".so" || name == lower + ".so") {
      found = folder + "/" + entry->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

void* OpenPlugin(const std::string& base) {
  const char* extra = std::getenv("VARNHOLT_PLUGIN_DIR");
  // The program's own folder comes first; a plugin there that fails to load or has the wrong
  // version does not stop the search.
  for (const std::string& folder : {ProgramFolder(), std::string(extra ? extra : "")}) {
    auto path = FindPluginIn(folder, base);
    if (!path) continue;
    // RTLD_NOW makes a plugin with an unresolved symbol fail here instead of in the middle of a
    // call. RTLD_LOCAL keeps its symbols out of the lookups of libraries loaded later.
    void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) continue;
    // The version is checked before any entry is called, since the layout of the slots depends on
    // both sides agreeing on it.
    auto* abi = static_cast<const int32_t*>(dlsym(module, "vh_plugin_abi"));
    if (abi && *abi == VH_PLUGIN_ABI_VERSION) return module;
    dlclose(module);
  }
  return nullptr;
}

std::shared_ptr<LoadedLibrary> OpenLibrary(std::string_view name) {
  const std::string base = BaseName(name);
  if (base.empty()) return nullptr;
  auto library = std::make_shared<LoadedLibrary>();
  // A built-in library wins over a plugin file of the same name.
  library->builtin = FindBuiltinLibrary(base);
  if (!library->builtin) {
    library->module = OpenPlugin(base);
    if (!library->module) return nullptr;
  }
  return library;
}

// The pointer is copied under the lock, so the library outlives an UnloadDll from another thread.
std::shared_ptr<LoadedLibrary> Lookup(int handle) {
  std::lock_guard lock(gHandlesMutex);
  auto it = gHandles.find(handle);
  return it == gHandles.end() ? nullptr : it->second;
}

int32_t ToInt32(double number) {
  // Converting an infinity or NaN to an integer is undefined in C++. Other numbers lose their
  // fraction: 2.9 gives 2, and 4294967297 gives 1.
  if (!std::isfinite(number)) return 0;
  // Keep the low 32 bits, so 2147483650 arrives as HKEY_LOCAL_MACHINE.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(number)));
}

// Turns the arguments into slots; `texts` owns the bytes the slots point at.
std::vector<vh_arg> MakeSlots(const DllArgs& args, std::vector<std::string>& texts,
                              LoadedLibrary& library) {
  std::vector<vh_arg> slots(args.size());
  // Sized once, before any pointer is taken: growing later could move the strings and leave
  // slot.text pointing at freed bytes.
  texts.resize(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const Value& v = args[i].value();
    vh_arg& slot = slots[i];
    slot.by_ref = args[i].ref() != nullptr;
    if (v.isNumber()) {
      slot.kind = VH_NUMBER;
      slot.number = ToInt32(v.num());
    } else if (v.isLogical()) {
      slot.kind = VH_NUMBER;
      slot.number = v.logical() ? 1 : 0;
    } else if (v.isText()) {
      slot.kind = VH_TEXT;
      // The library writes into this copy; the program's own text changes only through WriteBack.
      texts[i] = v.text();
      slot.length = static_cast<uint32_t>(texts[i].size());
      slot.text = texts[i].data();  // std::string keeps a zero byte after the data
    } else if (v.isBlock()) {
      slot.kind = VH_CALLBACK;
      slot.callback = library.keep(v);
    } else {
      slot.kind = VH_NIL;
    }
  }
  return slots;
}

void WriteBack(const DllArgs& args, const std::vector<vh_arg>& slots,
               const std::vector<std::string>& texts) {
  for (size_t i = 0; i < args.size(); ++i) {
    Value* target = args[i].ref();
    if (!target) continue;
    // A logical travels as a number but is not a number here, so one passed by reference keeps its
    // value.
    if (slots[i].kind == VH_NUMBER && target->isNumber()) *target = Value(slots[i].number);
    // The text comes back at its full length: a 10-byte buffer filled with "ABC" and a zero byte
    // still has 10 bytes.
    if (slots[i].kind == VH_TEXT) *target = Value(texts[i]);
  }
}

int32_t RaiseCallError(std::string description, std::string_view entry) {
  auto error = MakeError(gen::kNoFunction, std::move(description), std::string(entry), "DLL");
  // Lets the error handler answer with a number to stand as the call's result; any other answer
  // that returns here gives 0.
  error->canDefault = true;
  Value answer = RaiseError(error);
  if (ReadAnswer(*error, answer) == ErrorAction::Substitute && answer.isNumber()) {
    return ToInt32(answer.num());
  }
  return 0;
}

}  // namespace

int LoadDll(std::string_view name) {
  auto library = OpenLibrary(name);
  // Opened before the lock is taken, because dlopen runs the plugin's start-up code. Loading a
  // name twice gives two handles, each to be unloaded.
  if (!library) return 0;
  std::lock_guard lock(gHandlesMutex);
  const int handle = gNextHandle++;
  gHandles.emplace(handle, std::move(library));
  return handle;
}

bool UnloadDll(int handle) {
  // Declared before the lock, so it is destroyed after it: dlclose may run plugin code, which must
  // not find the table locked.
  std::shared_ptr<LoadedLibrary> library;  // released outside the lock
  std::lock_guard lock(gHandlesMutex);
  auto it = gHandles.find(handle);
  if (it == gHandles.end()) return false;
  library = std::move(it->second);
  gHandles.erase(it);
  return true;
}

PreparedCall PrepareCall(int handle, std::string_view entry) {
  PreparedCall call;
  auto library = Lookup(handle);
  if (!library) return call;
  call.entry_ = library->find(entry);
  // The library is held only along with a found entry; the prepared call then works even after its
  // handle is unloaded.
  if (call.entry_) call.library_ = std::move(library);
  return call;
}

int32_t ExecuteCall(const PreparedCall& call, DllArgs args) {
  if (!call.valid()) return RaiseCallError("DLL entry point not prepared", "");
  std::vector<std::string> texts;
  // texts must live until WriteBack is done, as the slots point into it.
  std::vector<vh_arg> slots = MakeSlots(args, texts, *call.library_);
  const int32_t result = call.entry_(slots.data(), static_cast<int32_t>(slots.size()));
  WriteBack(args, slots, texts);
  return result;
}

int32_t CallDll(int handle, std::string_view entry, DllArgs args) {
  PreparedCall call = PrepareCall(handle, entry);
  if (!call.valid()) return RaiseCallError("DLL entry point not found", entry);
  return ExecuteCall(call, std::move(args));
}

// Loads the library for this one call, so a plugin no other handle or prepared call holds is
// closed again afterwards.
int32_t CallDll(std::string_view library, std::string_view entry, DllArgs args) {
  const int handle = LoadDll(library);
  if (handle == 0) return RaiseCallError("DLL not found: " + std::string(library), entry);
  const int32_t result = CallDll(handle, entry, std::move(args));
  UnloadDll(handle);
  return result;
}

}  // namespace rt::os
