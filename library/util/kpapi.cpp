/*
 * Calls operating system functions by library and entry name and turns their numeric results and
 * filled buffers into runtime values. The calls go through rt::os::CallDll, mostly by way of two
 * short helpers for USER32 and KERNEL32. Where a call hands back data, it gets a text of full size
 * by reference, and the code then decodes or cuts out what was written there. The window functions
 * look a window up by its title and then show and raise it by handle. Nothing is kept here between
 * calls.
 */
#include "library/util/kpapi.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/os/files.h"
#include "library/util/prompts.h"
#include "runtime/os/winapi/dllcall.h"

namespace {

constexpr const char* kUser32 = "USER32.DLL";
constexpr const char* kKernel32 = "KERNEL32.DLL";
constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMaximised = 3;
constexpr int32_t kShowRestored = 9;
constexpr int32_t kGetWorkArea = 48;
constexpr int32_t kCaptionButtonWidth = 30;

int32_t User32(const char* entry, rt::os::DllArgs args) { return rt::os::CallDll(kUser32, entry, std::move(args)); }

int32_t Kernel32(const char* entry, rt::os::DllArgs args) { return rt::os::CallDll(kKernel32, entry, std::move(args)); }

std::string Upper(std::string text) {
  // toupper is defined only for unsigned char values and EOF, so a byte above 127 must be cast
  // before the call where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The characters of `text` that are in `allowed`, in order.
std::string OnlyOf(const std::string& text, std::string_view allowed) {
  std::string kept;
  for (char c : text) {
    if (allowed.find(c) != std::string_view::npos) kept += c;
  }
  return kept;
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  // The error_code overload reports a missing or unreadable path as false instead of throwing.
  return std::filesystem::is_directory(rt::os::ResolvePath(path), ec);
}

// The lines that tell what a failed start's code means.
std::vector<std::string> StartFailureText(int32_t code) {
  switch (code) {
    case 0: return {"System was out of memory, executable file was corrupt,", "or relocations were invalid."};
    case 2: return {"File was not found."};
    case 3: return {"Path was not found."};
    case 5:
      return {"Attempt was made to dynamically link to a task,", "or there was a sharing or network-protection error."};
    case 6: return {"Library required separate data segments for each task."};
    case 8: return {"There was insufficient memory to start the application."};
    case 10: return {"Windows version was incorrect."};
    case 11:
      return {"Executable file was invalid. Either it was not a Windows application,",
              "or there was an error in the .exe image."};
    case 12: return {"Application was designed for a different operating system."};
    case 13: return {"Application was designed for MS-DOS 4.0."};
    case 14: return {"Type of executable file was unknown."};
    case 15:
      return {"Attempt was made to load a real-mode application", "(developed for an earlier version of Windows)."};
    case 16:
      return {"Attempt was made to load a second instance of an executable file",
              "containing multiple data segments that were not marked read-only."};
    case 19:
      return {"Attempt was made to load a compressed executable file.",
              "The file must be decompressed before it can be loaded."};
    case 20:
      return {"Dynamic-link library (DLL) file was invalid.",
              "One of the DLLs required to run this application was corrupt."};
    case 21: return {"Application requires Microsoft Windows 32-bit extensions."};
    case 31:
      return {"There is no association for the specified file type",
              "or for the specified action within the file type"};
    default: return {"An unknown error has occurred"};
  }
}

uint32_t LittleEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Goes from the highest byte down, shifting what it has by eight bits each time: the bytes 00 04
  // 00 00 give 4 after i = 1 and 1024 after i = 0. The text must hold at least at + 4 bytes.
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
// An int32_t holds at most 2147483647 milliseconds, a little under 25 days.
int32_t GetTickCount() { return rt::os::CallDll("KERNEL32.DLL", "GetTickCount", {}); }

void kpOneInst(const std::string& cTitle) {
  // The 0 stands in for the class name, so the title alone decides which window is found.
  int32_t window = FindWindowA(rt::Value(0), cTitle);
  if (window == 0) return;
  SetForegroundWindow(window);
  // The results of these first two calls are not looked at; only the final raise decides whether
  // the user gets a message. The program ends in either case.
  ShowWindowAsync(window, kShowNormal);
  // A first copy that could not be raised where this user looks (another
  // display, or not answering) would leave this one ending without a word.
  if (BringWindowToTop(window) == 0)
    util::Message({"The program is already running", "Its window could not be brought forward"});
  rt::Quit();
}

int kpBringToTop(const std::string& cTitle, const rt::Value& cState) {
  int32_t window = FindWindowA(rt::Value(0), cTitle);
  if (window == 0) return 0;
  // Upper case makes the comparison ignore case; NIL counts as "norm" and so shows the window
  // normally.
  std::string state = Upper(cState.textOr("norm"));
  int32_t mode = state == "RESTORE" ? kShowRestored : state == "MAX" ? kShowMaximised : kShowNormal;
  SetForegroundWindow(window);
  ShowWindowAsync(window, mode);
  return BringWindowToTop(window) == 0 ? 2 : 1;
}

rt::ArrayPtr kpGetDTrect() {
  rt::ArrayPtr rect = rt::NewArraySized(4);
  // Room for four 32-bit numbers. The call writes into this text, so it needs its full length
  // beforehand.
  rt::Value buffer(std::string(16, ' '));
  if (User32("SystemParametersInfoA", {kGetWorkArea, 0, rt::os::DllArg::Ref(buffer), 2}) > 0) {
    // Array elements count from 1 and byte offsets from 0: k = 1 reads bytes 4 to 7 into element
    // 2. When the call fails the loop is skipped and the elements stay as NewArraySized made them.
    for (size_t k = 0; k < 4; ++k) rect->at(k + 1) = rt::Value(double(LittleEndian32(buffer.text(), 4 * k)));
  }
  return rect;
}

int32_t kpSysMets(int32_t n) { return User32("GetSystemMetrics", {n}); }

std::string kpSysFontSize() {
  // Each letter covers two widths. Any other width, including the 0 of an unknown metric, gives a
  // blank.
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

bool kpEraseDir(const std::string& cPathDir) { return Kernel32("RemoveDirectoryA", {cPathDir}) == 1; }

bool kpMakeDir(const std::string& cPathDir) {
  std::string path = rt::AllTrim(cPathDir);
  // The closing separator makes the loop reach the last level too. "C:\a\b" becomes "C:\a\b\",
  // with levels ending at 2, 4 and 6: "C:" is skipped as a drive, then "C:\a" and "C:\a\b" are
  // handled in turn, parents before children.
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
  // Stays true when no level needs making, which includes a blank path.
  bool made = true;
  // Each level ends before a separator; the first character never ends one.
  for (size_t end = path.find_first_of("\\/", 1); end != std::string::npos; end = path.find_first_of("\\/", end + 1)) {
    std::string level = path.substr(0, end);
    if (level.empty() || level.back() == ':' || IsFolder(level)) continue;
    Kernel32("CreateDirectoryA", {level, 0});
    // The folder test decides, not the call's own result, so a level that something else made in
    // the meantime still counts.
    made = IsFolder(level);
    if (!made) break;
  }
  return made;
}

rt::Value kpGetDrives(const rt::Value& cType) {
  constexpr int kBufferLength = 105;
  rt::Value buffer(std::string(kBufferLength, ' '));
  int32_t n = Kernel32("GetLogicalDriveStringsA", {kBufferLength, rt::os::DllArg::Ref(buffer)});
  // Linux has no drive letters: each mounted disk gets one, from C on.
  std::string letters;
  // A result above the buffer length is the size the list would need, not a count of bytes
  // written, so no letters are given then.
  if (n > 0 && n <= kBufferLength) {
    const std::string list = buffer.text().substr(0, static_cast<size_t>(n));
    // Entries are separated by zero bytes, and letters are dealt out by position, not taken from
    // the names. The list "/", "/home" takes 8 bytes: the first entry ends at 1 and gets C, the
    // second ends at 7 and gets D, and at = 8 stops the loop. The limit of 24 is C to Z.
    for (size_t at = 0; at < list.size() && letters.size() < 24;) {
      // The min covers a last entry without a zero byte after it, where find returns npos.
      size_t end = std::min(list.find('\0', at), list.size());
      if (end > at) letters += static_cast<char>('C' + letters.size());
      at = end + 1;
    }
  }
  // Searching backwards from position 0 can match only the first character, so this tests for a
  // leading "a" in either case.
  if (rt::Lower(cType.textOr("string")).rfind('a', 0) != 0) return rt::Value(letters);
  rt::ArrayPtr array = rt::NewArray();
  for (char letter : letters) array->items.emplace_back(std::string(1, letter));
  return rt::Value(array);
}

std::string kpGetPCname() {
  rt::Value buffer(std::string(30, ' '));
  rt::Value size(30);
  // The size goes in as the room available, so it must match the buffer's 30 characters.
  if (Kernel32("GetComputerNameA", {rt::os::DllArg::Ref(buffer), rt::os::DllArg::Ref(size)}) == 0) return "";
  // Trimming comes first because the filter would keep the blank padding. The filter also drops
  // the zero byte that ends the name in the buffer.
  return OnlyOf(Upper(rt::AllTrim(buffer.text())), "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890 _-");
}

rt::Value kpMemory(const rt::Value& n) {
  const double which = n.numOr(0);
  // Fractions and numbers outside 0 to 7 give NIL before any call is made; NIL itself has already
  // become 0, which asks for all the figures.
  if (which != std::floor(which) || which < 0 || which > 7) return {};
  // Eight 32-bit fields. Field 0 is the structure's own length, so the figures start at 1; figure
  // 2, for example, is read from bytes 8 to 11.
  rt::Value buffer(std::string(32, ' '));
  Kernel32("GlobalMemoryStatus", {rt::os::DllArg::Ref(buffer)});
  auto figure = [&](size_t k) {
    return rt::Value(double(static_cast<int32_t>(LittleEndian32(buffer.text(), 4 * k))));
  };
  if (which > 0) return figure(static_cast<size_t>(which));
  rt::ArrayPtr all = rt::NewArray();
  for (size_t k = 1; k <= 7; ++k) all->items.push_back(figure(k));
  return rt::Value(all);
}

std::string kpShortPath(const std::string& cLongPathName) {
  constexpr int kBufferLength = 255;
  if (cLongPathName.empty()) return "";
  rt::Value buffer(std::string(kBufferLength, ' '));
  int32_t n = Kernel32("GetShortPathNameA", {cLongPathName, rt::os::DllArg::Ref(buffer), kBufferLength});
  // A form longer than the buffer comes back as the length it needs: none then.
  if (n <= 0 || n >= kBufferLength) return "";
  return buffer.text().substr(0, static_cast<size_t>(n));
}

int32_t kpRunShell(const std::string& cPathname, const rt::Value& cOperation, const rt::Value& cParams,
                   const rt::Value& cPath, const rt::Value& cShowCmd, const rt::Value& lShowErr,
                   const rt::Value& oOwner) {
  constexpr int32_t kShowMinimised = 2;
  constexpr int kErrorIcon = 13;
  std::string show = rt::Lower(cShowCmd.textOr("normal"));
  int32_t mode = show == "min" ? kShowMinimised : show == "max" ? kShowMaximised : kShowNormal;
  // The leading 0 gives the shell no parent window; oOwner serves only the error box below.
  int32_t n = rt::os::CallDll("SHELL32.DLL", "ShellExecuteA", {0, cOperation, cPathname, cParams, cPath, mode});
  // ShellExecute reports success with a value above 32, so 32 and below are failures. NIL for
  // lShowErr counts as true, and the code is returned whether or not the box was shown.
  if (n <= 32 && lShowErr.logicalOr(true)) {
    util::BoxLook look;
    look.owner = oOwner;
    look.icon = rt::Value(kErrorIcon);
    util::Message(StartFailureText(n), 0, look);
  }
  return n;
}
