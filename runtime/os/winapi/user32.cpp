// USER32 equivalents over the GUI runtime's WindowHost. A title search that
// finds no window of this process looks for another running copy of the
// program (singleinstance.h); the show and raise functions pass on to it.

#include <string>

#include "runtime/os/winapi/builtinlibrary.h"
#include "runtime/os/winapi/singleinstance.h"
#include "runtime/os/winapi/windowhost.h"

namespace rt::os {

namespace {

using vh::Buffer;
using vh::Number;
using vh::Text;

constexpr int32_t kWorkArea = 48;  // SPI_GETWORKAREA
constexpr int32_t kTopmost = -1;
constexpr int32_t kNotTopmost = -2;
constexpr int32_t kTop = 0;

// (class name or 0, title). Class names do not exist here; any class matches.
int32_t FindWindowA(vh_arg* args, int32_t n) {
  const std::string title(Text(args, n, 1));
  if (WindowHost* host = CurrentWindowHost()) {
    if (const int32_t window = host->findTopWindow(title)) return window;
  }
  return FindOrClaimInstance(title);
}

// Runs `local` on a window of this process, or asks the copy that owns it.
template <class Local>
int32_t OnWindow(int32_t window, const std::string& request, Local local) {
  if (IsRemoteWindow(window)) return AskRemoteWindow(window, request) ? 1 : 0;
  WindowHost* host = CurrentWindowHost();
  return host && local(*host) ? 1 : 0;
}

int32_t SetForegroundWindow(vh_arg* args, int32_t n) {
  const int32_t w = Number(args, n, 0);
  return OnWindow(w, "foreground", [w](WindowHost& h) { return h.setForeground(w); });
}

int32_t ShowWindowAsync(vh_arg* args, int32_t n) {
  const int32_t w = Number(args, n, 0);
  const int32_t mode = Number(args, n, 1);
  return OnWindow(w, "show " + std::to_string(mode), [w, mode](WindowHost& h) { return h.show(w, mode); });
}

int32_t BringWindowToTop(vh_arg* args, int32_t n) {
  const int32_t w = Number(args, n, 0);
  return OnWindow(w, "top " + ThisDisplay(), [w](WindowHost& h) { return h.bringToTop(w); });
}

void PutLittleEndian(char* at, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// (48, 0, 16-byte record, flags): the work area as four 32-bit numbers.
int32_t SystemParametersInfoA(vh_arg* args, int32_t n) {
  vh_arg* record = Buffer(args, n, 2);
  WindowHost* host = CurrentWindowHost();
  ScreenRect area;
  if (Number(args, n, 0) != kWorkArea || !record || record->length < 16 || !host || !host->workArea(area)) {
    return 0;
  }
  const int32_t figures[4] = {area.left, area.top, area.right, area.bottom};
  for (int i = 0; i < 4; ++i) PutLittleEndian(record->text + 4 * i, figures[i]);
  return 1;
}

int32_t GetSystemMetrics(vh_arg* args, int32_t n) {
  WindowHost* host = CurrentWindowHost();
  return host ? host->systemMetric(Number(args, n, 0)) : 0;
}

int32_t GetWindowLongA(vh_arg* args, int32_t n) {
  WindowHost* host = CurrentWindowHost();
  return host ? host->windowLong(Number(args, n, 0), Number(args, n, 1)) : 0;
}

int32_t SetWindowLongA(vh_arg* args, int32_t n) {
  WindowHost* host = CurrentWindowHost();
  return host ? host->setWindowLong(Number(args, n, 0), Number(args, n, 1), Number(args, n, 2)) : 0;
}

// (window, insert after, x, y, cx, cy, flags). The program changes only the
// stacking: topmost, not topmost, or to the top.
int32_t SetWindowPos(vh_arg* args, int32_t n) {
  WindowHost* host = CurrentWindowHost();
  if (!host) return 0;
  const int32_t window = Number(args, n, 0);
  switch (Number(args, n, 1)) {
    case kTopmost: return host->setTopmost(window, true) ? 1 : 0;
    case kNotTopmost: return host->setTopmost(window, false) ? 1 : 0;
    case kTop: return host->bringToTop(window) ? 1 : 0;
    default: return 0;
  }
}

constexpr BuiltinEntry kEntries[] = {
    {"FindWindowA", FindWindowA},
    {"SetForegroundWindow", SetForegroundWindow},
    {"ShowWindowAsync", ShowWindowAsync},
    {"BringWindowToTop", BringWindowToTop},
    {"SystemParametersInfoA", SystemParametersInfoA},
    {"GetSystemMetrics", GetSystemMetrics},
    {"GetWindowLongA", GetWindowLongA},
    {"SetWindowLongA", SetWindowLongA},
    {"SetWindowPos", SetWindowPos},
};

}  // namespace

const BuiltinLibrary& User32Library() {
  static const BuiltinLibrary library{"USER32", kEntries};
  return library;
}

}  // namespace rt::os
