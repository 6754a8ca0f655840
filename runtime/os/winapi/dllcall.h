#pragma once
// The DLL-call facility: load a library by name, prepare an entry point by
// name, execute it with values, unload.
//
// The Windows system library names (USER32, KERNEL32, ADVAPI32, SHELL32,
// WINMM; any case, with or without ".DLL") resolve to built-in equivalents.
// Any other bare name resolves to a plugin built against pluginabi.h, found
// without regard to case as lib<name>.so or <name>.so in the program's folder
// or in the folder named by VARNHOLT_PLUGIN_DIR ("QmxMapi.Dll" finds
// libqmxmapi.so). A name with a folder in it never loads anything.
//
// Arguments: numbers pass as 32-bit integers (a value above 2^31 keeps its
// bit pattern, as HKEY_LOCAL_MACHINE does), logicals as 1/0, texts as bytes,
// NIL as a null pointer, and a code block as a callback the library may call
// with (window, message number, message text) until it is unloaded. A
// by-reference argument gets what the function wrote: the new bytes of a text
// buffer (its length unchanged) or the new number.
//
// All functions are safe to call from any runtime thread.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/os/winapi/pluginabi.h"

namespace rt::os {

// One argument of a call: a value, or a reference to the caller's value.
class DllArg {
 public:
  template <class T>
    requires std::constructible_from<Value, T>
  DllArg(T&& value) : value_(Value(std::forward<T>(value))) {}
  // The callee may change `target`. REQUIRES: `target` outlives the call.
  static DllArg Ref(Value& target) {
    DllArg arg{Value()};
    arg.ref_ = &target;
    return arg;
  }
  const Value& value() const { return ref_ ? *ref_ : value_; }
  Value* ref() const { return ref_; }

 private:
  Value value_;
  Value* ref_ = nullptr;
};
using DllArgs = std::vector<DllArg>;

// Loads the library `name`. Returns its handle (a positive number), 0 when it
// cannot be loaded. Every load gives a new handle; each needs its own unload.
int LoadDll(std::string_view name);

// Releases `handle`. Returns false when it is no loaded library. Calls
// prepared from it stay callable until they are destroyed.
bool UnloadDll(int handle);

struct LoadedLibrary;

// An entry point bound to a loaded library; keeps the library's code loaded.
class PreparedCall {
 public:
  PreparedCall() = default;
  // False when the entry point could not be prepared.
  bool valid() const { return entry_ != nullptr; }

 private:
  friend PreparedCall PrepareCall(int handle, std::string_view entry);
  friend int32_t ExecuteCall(const PreparedCall& call, DllArgs args);
  std::shared_ptr<LoadedLibrary> library_;
  vh_entry entry_ = nullptr;
};

// Binds entry point `entry` (case-sensitive, like the system's) of the loaded
// library `handle`. The result is not valid when there is no such handle or entry.
PreparedCall PrepareCall(int handle, std::string_view entry);

// Runs a prepared call and returns the function's result. An invalid call
// raises a runtime error (subsystem "DLL"); its default result is 0.
int32_t ExecuteCall(const PreparedCall& call, DllArgs args);

// Prepares and executes `entry` of the loaded library `handle`.
int32_t CallDll(int handle, std::string_view entry, DllArgs args);

// Loads `library`, calls `entry`, unloads. A library that cannot be loaded
// raises a runtime error like an entry that cannot be prepared.
int32_t CallDll(std::string_view library, std::string_view entry, DllArgs args);

}  // namespace rt::os
