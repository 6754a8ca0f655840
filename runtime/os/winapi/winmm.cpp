// WINMM equivalent: PlaySoundA with a file name. Playing never blocks the
// caller, which is what the program asks for (SND_ASYNC).

#include "runtime/os/files.h"
#include "runtime/os/winapi/builtinlibrary.h"
#include "runtime/os/winapi/sound.h"

namespace rt::os {

namespace {

// (sound, module, flags): a NIL sound stops sounds, which are never kept here.
int32_t PlaySoundA(vh_arg* args, int32_t n) {
  if (!vh::IsText(args, n, 0)) return 1;
  return PlaySoundFile(ResolvePath(vh::Text(args, n, 0))) ? 1 : 0;
}

constexpr BuiltinEntry kEntries[] = {
    {"PlaySoundA", PlaySoundA},
};

}  // namespace

const BuiltinLibrary& WinmmLibrary() {
  static const BuiltinLibrary library{"WINMM", kEntries};
  return library;
}

}  // namespace rt::os
