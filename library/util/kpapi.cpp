#include "library/util/kpapi.h"

#include <cctype>

#include "runtime/core/array.h"
#include "runtime/core/thread.h"
#include "runtime/os/winapi/dllcall.h"

namespace {

constexpr const char* kUser32 = "USER32.DLL";
constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMaximised = 3;
constexpr int32_t kShowRestored = 9;
constexpr int32_t kGetWorkArea = 48;
constexpr int32_t kCaptionButtonWidth = 30;

int32_t User32(const char* entry, rt::os::DllArgs args) { return rt::os::CallDll(kUser32, entry, std::move(args)); }

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

}  // namespace

int32_t FindWindowA(const rt::Value& lpClassName, const std::string& lpWindowName) {
  return User32("FindWindowA", {lpClassName, lpWindowName});
}
int32_t SetForegroundWindow(int32_t hWND) { return User32("SetForegroundWindow", {hWND}); }
int32_t ShowWindowAsync(int32_t hWND, int32_t nCmdShow) { return User32("ShowWindowAsync", {hWND, nCmdShow}); }
int32_t BringWindowToTop(int32_t hWND) { return User32("BringWindowToTop", {hWND}); }
int32_t GetTickCount() { return rt::os::CallDll("KERNEL32.DLL", "GetTickCount", {}); }

void kpOneInst(const std::string& cTitle) {
  int32_t window = FindWindowA(rt::Value(0), cTitle);
  if (window == 0) return;
  SetForegroundWindow(window);
  ShowWindowAsync(window, kShowNormal);
  BringWindowToTop(window);
  rt::Quit();
}

int kpBringToTop(const std::string& cTitle, const rt::Value& cState) {
  int32_t window = FindWindowA(rt::Value(0), cTitle);
  if (window == 0) return 0;
  std::string state = Upper(cState.textOr("norm"));
  int32_t mode = state == "RESTORE" ? kShowRestored : state == "MAX" ? kShowMaximised : kShowNormal;
  SetForegroundWindow(window);
  ShowWindowAsync(window, mode);
  return BringWindowToTop(window) == 0 ? 2 : 1;
}

rt::ArrayPtr kpGetDTrect() {
  rt::ArrayPtr rect = rt::NewArraySized(4);
  rt::Value buffer(std::string(16, ' '));
  if (User32("SystemParametersInfoA", {kGetWorkArea, 0, rt::os::DllArg::Ref(buffer), 2}) > 0) {
    for (size_t k = 0; k < 4; ++k) rect->at(k + 1) = rt::Value(double(LittleEndian32(buffer.text(), 4 * k)));
  }
  return rect;
}

int32_t kpSysMets(int32_t n) { return User32("GetSystemMetrics", {n}); }

std::string kpSysFontSize() {
  switch (kpSysMets(kCaptionButtonWidth)) {
    case 18:
    case 25: return "N";
    case 21:
    case 29: return "L";
    case 24:
    case 35: return "X";
    default: return " ";
  }
}

int32_t kpTicks() { return GetTickCount(); }
