#ifndef VARNHOLT_RUNTIME_OS_WINAPI_PLUGINABI_H_
#define VARNHOLT_RUNTIME_OS_WINAPI_PLUGINABI_H_
/*
 * The calling convention between the DLL-call facility and the libraries it
 * loads at run time (the mail and unzip plugins). Plain C, no Qt, so that a
 * plugin needs nothing of the runtime but this header.
 *
 * A plugin exports, with C linkage:
 *   - `vh_plugin_abi`: an int32_t holding VH_PLUGIN_ABI_VERSION;
 *   - for each entry point NAME the program may prepare, a function
 *     `vh_entry_NAME` of type vh_entry.
 * The facility looks up only symbols with the "vh_entry_" prefix, so no other
 * function of the library can be called by name from outside.
 *
 * An entry point receives the caller's arguments as an array of slots and
 * returns a 32-bit whole number, like the standard-call functions it stands for:
 *   - VH_NIL: no value (a null pointer on Windows);
 *   - VH_NUMBER: `number` holds a 32-bit integer (a logical is 1 or 0);
 *   - VH_TEXT: `text` points at `length` bytes followed by a zero byte;
 *   - VH_CALLBACK: `callback` may be called with (window handle, message
 *     number, message text) until the library is unloaded.
 * A slot with `by_ref` set belongs to a by-reference argument: the callee may
 * change `number`, or overwrite up to `length` bytes of `text` (the text's
 * length never changes), and the caller sees the change after the call.
 * Texts in slots without `by_ref` must not be written.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VH_PLUGIN_ABI_VERSION 1
/* Marks what a plugin exports; plugins build with hidden visibility. */
#define VH_EXPORT __attribute__((visibility("default")))
#define VH_ENTRY_PREFIX "vh_entry_"

enum vh_kind { VH_NIL = 0, VH_NUMBER = 1, VH_TEXT = 2, VH_CALLBACK = 3 };

typedef int32_t (*vh_callback_fn)(void* context, int32_t window, int32_t message, const char* text);

typedef struct vh_callback {
  vh_callback_fn fn;
  void* context; /* passed back to fn unchanged */
} vh_callback;

typedef struct vh_arg {
  int32_t kind;   /* enum vh_kind */
  int32_t by_ref; /* non-zero: changes are copied back to the caller */
  int32_t number;
  char* text;
  uint32_t length; /* bytes of text, without the final zero byte */
  vh_callback callback;
} vh_arg;

typedef int32_t (*vh_entry)(vh_arg* args, int32_t count);

#ifdef __cplusplus
}  // extern "C"

#include <string_view>

// Helpers for entry points written in C++: missing or mistyped slots read as
// the defaults the callers of Windows functions rely on (0, null, empty).
namespace vh {

inline const vh_arg* Slot(const vh_arg* args, int32_t count, int32_t index) {
  return index < count ? &args[index] : nullptr;
}
inline int32_t Number(const vh_arg* args, int32_t count, int32_t index) {
  const vh_arg* a = Slot(args, count, index);
  return a && a->kind == VH_NUMBER ? a->number : 0;
}
inline bool IsText(const vh_arg* args, int32_t count, int32_t index) {
  const vh_arg* a = Slot(args, count, index);
  return a && a->kind == VH_TEXT;
}
inline std::string_view Text(const vh_arg* args, int32_t count, int32_t index) {
  const vh_arg* a = Slot(args, count, index);
  return a && a->kind == VH_TEXT ? std::string_view(a->text, a->length) : std::string_view();
}
// A by-reference number slot, or null when the caller passed none.
inline vh_arg* NumberRef(vh_arg* args, int32_t count, int32_t index) {
  vh_arg* a = index < count ? &args[index] : nullptr;
  return a && a->by_ref && a->kind == VH_NUMBER ? a : nullptr;
}
// A by-reference text slot (a buffer), or null when the caller passed none.
inline vh_arg* Buffer(vh_arg* args, int32_t count, int32_t index) {
  vh_arg* a = index < count ? &args[index] : nullptr;
  return a && a->by_ref && a->kind == VH_TEXT ? a : nullptr;
}

}  // namespace vh
#endif

#endif /* VARNHOLT_RUNTIME_OS_WINAPI_PLUGINABI_H_ */
