#include "library/controls/keyboardpoll.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/codeblock.h"
#include "runtime/core/get.h"
#include "runtime/core/object.h"
#include "runtime/core/waitclock.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/keyboardbuffer.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/window.h"

namespace {

namespace key = rt::gui::key;
using Clock = rt::waitclock::Clock;

constexpr int kAltA = key::kAltLetter + 'A';
constexpr int kAltZ = key::kAltLetter + 'Z';
constexpr int kAltF1 = 327792;
constexpr double kCycle = 2;  // hundredths a look waits at most when no time is given

// PC keyboard scan codes (set 1) of the letters A to Z.
constexpr int kScanCodes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The text-mode code of a runtime key code; nullopt for keys a text-mode
// program did not see (they go on as events).
std::optional<int> ClassicKey(int code) {
  if (code >= 0 && code < 128) return code;
  if (code >= kAltA && code <= kAltZ) return 256 + kScanCodes[code - kAltA];
  if (code >= key::kF1 + 1 && code <= key::kF1 + 9) return -(code - key::kF1);      // F2..F10
  if (code >= kAltF1 && code <= kAltF1 + 9) return -30 - (code - kAltF1);           // Alt+F1..F10
  switch (code) {
    case key::kPgUp: return 18;
    case key::kPgDn: return 3;
    case key::kEnd: return 6;
    case key::kHome: return 1;
    case key::kLeft: return 19;
    case key::kUp: return 5;
    case key::kRight: return 4;
    case key::kDown: return 24;
    case key::kIns: return 22;
    case key::kDel: return 7;
    case key::kCtrl + key::kPgUp: return 31;
    case key::kCtrl + key::kPgDn: return 30;
    case key::kCtrl + key::kEnd: return 23;
    case key::kCtrl + key::kHome: return 29;
    case key::kCtrl + key::kLeft: return 26;
    case key::kCtrl + key::kUp: return 397;
    case key::kCtrl + key::kRight: return 2;
    case key::kCtrl + key::kDown: return 401;
    case kAltF1 + 10: return -46;  // Alt+F11
    case kAltF1 + 11: return -47;  // Alt+F12
    default: return std::nullopt;
  }
}

// The edit buffer a key hook receives: it holds the key's character.
class KeyGet : public rt::Object, public rt::Get {
 public:
  explicit KeyGet(std::string character)
      : rt::Get(rt::Value(rt::NewBlock([character](rt::ValueList& args) {
                  return args.empty() ? rt::Value(character) : rt::Value();
                })),
                "MYINKEY", "") {
    setFocus();
  }
  std::string className() const override { return "Get"; }
};

// One look at the queue, waiting at most `wait` hundredths. Returns the
// classic code of a key that came, else 0 after handing the event on. The
// quit stays in the queue for the thread's own loop.
int LookForKey(double wait, bool& evaluated) {
  const int next = rt::NextAppEvent(wait);
  if (next == rt::gui::event::kNone || next == rt::gui::event::kQuit) return 0;
  rt::Value mp1, mp2, target;
  int event = rt::AppEvent(mp1, mp2, target, rt::Value(0));
  if (event == rt::gui::event::kNone) return 0;
  if (event == rt::gui::event::kKeyboard)
    if (std::optional<int> classic = ClassicKey(mp1.intOr(0))) return *classic;
  if (rt::Value block = rt::SetAppEvent(event); block.isBlock()) {
    rt::Eval(block, mp1, mp2, target);
    evaluated = true;
  } else if (auto window = rt::gui::AsWindow(target)) {
    window->handleEvent(event, mp1, mp2);
  }
  return 0;
}

void RunKeyHook(int code) {
  rt::Value hook = rt::SetKey(code);
  if (!hook.isBlock()) return;
  auto get = std::make_shared<KeyGet>(std::string(1, static_cast<char>(code)));
  rt::Eval(hook, "MyInkey", 1011, "RV", rt::Value(rt::ObjectPtr(get)));
}

}  // namespace

int MyInkey(const rt::Value& pnTime) {
  bool singleLook = !pnTime.isNumber();
  double seconds = singleLook ? 0 : pnTime.num();
  if (!singleLook && seconds < 0) return 0;
  if (seconds == 0) seconds = 86400;
  Clock::time_point end =
      rt::waitclock::Now() + std::chrono::milliseconds(singleLook ? 0 : static_cast<long long>(seconds * 1000));

  int rv = 0;
  bool evaluated = false;
  for (bool first = true; rv == 0 && !rt::QuitPending() && (first || rt::waitclock::Now() < end); first = false) {
    rv = rt::Inkey();
    if (rv == 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - rt::waitclock::Now()).count();
      rv = LookForKey(singleLook ? kCycle : std::max<long long>(0, left) / 10.0, evaluated);
      if (rv >= 1 && rv <= 255) {
        rt::Keyboard(rt::Value(rv));
        rt::Inkey();
      }
    }
    if (rv != 0 && !evaluated) RunKeyHook(rv);
  }
  return rv;
}

bool kpIsAlt(const rt::Value& nKey) {
  return nKey.isNumber() && nKey.num() >= kAltA && nKey.num() <= kAltZ;
}
