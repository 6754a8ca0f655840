/*
 * Retries an open, lock or append on a shared table until it succeeds, a time limit runs out or
 * the user gives up. Each waiting function describes its case in a WaitSpec of closures (the try,
 * the window text, the question, the quit reason) and hands it to one shared loop; the lock and
 * append functions first try once themselves. The loop reaches keyboard, window and program end
 * through a replaceable set of services. Many closures read the current area and record when
 * called, so these must stay the same during a wait.
 */
#include "library/data/sharedtables.h"

#include <cctype>
#include <string_view>

#include "library/controls/keyboardpoll.h"
#include "library/data/waitwindow.h"
#include "library/util/problemreports.h"
#include "library/util/prompts.h"
#include "library/util/replaceable.h"
#include "runtime/core/callstack.h"
#include "runtime/core/numtext.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/table/tablefunctions.h"

namespace data {
namespace {

constexpr int kEsc = 27;
constexpr int kTicksBeforeQuestion = 240;
constexpr int kTicksBeforeWindow = 2;

util::Replaceable<WaitServices>& Installed() {
  static util::Replaceable<WaitServices> services(WaitServices{
      .tick = [](double seconds) { return MyInkey(rt::Value(seconds)); },
      .notify = [](const std::vector<std::string>& lines,
                   const std::vector<std::string>& options) { return util::Notify(lines, options); },
      .showWindow = [](const std::string& text, int halfSeconds) { MyWMsg(text, halfSeconds); },
      .clearWindow = [] { MyWClr(); },
      .quit = [](const std::string& reason) { MyQuit(rt::Value(reason)); },
  });
  return services;
}

// The loop after the first try: true when a try succeeded. The program's
// end refuses the wait, with no question asked.
bool Waited(const WaitSpec& spec, const WaitServices& io) {
  int tctr = 0;
  // The limit counts ticks by their nominal length, not by a clock: 20 seconds at 0.5 are 40
  // ticks, a tick cut short by a key counts whole, and time spent in a question is not counted.
  for (double left = spec.limitSeconds; spec.unlimited || left > 0;) {
    if (!spec.attemptAfterTick && spec.attempt()) return true;
    int key = io.tick(spec.tickSeconds);
    if (rt::QuitPending()) return false;
    left -= spec.tickSeconds;
    if (spec.attemptAfterTick && spec.attempt()) return true;
    if (spec.escapeAsks && key == kEsc &&
        io.notify({"Escape Key pressed", "Continue waiting or Timeout"}, {"Continue", "Timeout"}) == 2) {
      // The increment below makes this 241, so the Retry or Quit question follows at once.
      tctr = kTicksBeforeQuestion;
    }
    if (++tctr > kTicksBeforeQuestion) {
      tctr = 0;
      // An answer other than 2, also the 0 of a closed box, goes on trying with the count back at
      // 0. Without a quitReason, Quit only ends the wait.
      if (io.notify(spec.retryQuitLines(), {" Retry ", " Quit "}) == 2) {
        if (!spec.quitReason) return false;
        io.quit(spec.quitReason());
      }
    }
    // The third NetUse tick shows 3 * 2 = 6 half seconds. The count restarts after each question,
    // so the window is next updated three ticks later.
    if (tctr > kTicksBeforeWindow) io.showWindow(spec.windowText(), tctr * spec.halfSecondsPerTick);
  }
  return false;
}

}  // namespace

WaitServices CurrentWaitServices() { return Installed().get(); }

WaitServices SetWaitServices(WaitServices services) { return Installed().set(std::move(services)); }

bool WaitFor(const WaitSpec& spec) {
  // A copy, so services replaced during the wait take effect from the next one.
  WaitServices io = CurrentWaitServices();
  io.clearWindow();
  bool done = Waited(spec, io);
  io.clearWindow();
  return done;
}

}  // namespace data

namespace {

constexpr double kNetUseTick = 1.0;
constexpr double kAddLockSeconds = 20;

// A flag given as a logical or as a word: a text is true when, upper-cased,
// it begins with `word`; anything else is `fallback`.
bool Flag(const rt::Value& value, std::string_view word, bool fallback) {
  if (value.isLogical()) return value.logical();
  if (!value.isText()) return fallback;
  std::string upper = value.text();
  // toupper is defined only for unsigned char values and EOF, so a letter beyond ASCII must not go
  // in as a negative char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.rfind(word, 0) == 0;
}

std::string Str7(long n) { return rt::Str(rt::Number{double(n), 0}, 7); }

// The callers, as the Retry/Quit question names them.
std::string Callers() { return rt::ProcName(1) + " " + rt::ProcName(2); }

// A limit that is not a number or not above 0 means none.
void LimitUnlessNotPositive(data::WaitSpec& spec, const rt::Value& seconds) {
  // A limit kept here is above 0, so the loop body runs at least once; NetUse depends on that,
  // since its first try is made there.
  spec.unlimited = !seconds.isNumber() || seconds.num() <= 0;
  spec.limitSeconds = seconds.numOr(0);
}

// A limit that is not a number or 0 means none; a negative one, one try only.
void LimitUnlessZero(data::WaitSpec& spec, const rt::Value& seconds) {
  // With -1 the loop body never runs, so only the try made before the wait counts.
  spec.unlimited = !seconds.isNumber() || seconds.num() == 0;
  spec.limitSeconds = seconds.numOr(0);
}

}  // namespace

bool NetUse(const std::string& cDatabase, const rt::Value& lExcl, const rt::Value& cAlias, const rt::Value& nSeconds,
            const rt::Value& lNew, const rt::Value& lZap, const rt::Value& msg, const rt::Value& lReadOnly) {
  RT_PROC("NETUSE");
  bool shared = !Flag(lExcl, "EXCL", false);
  bool zap = Flag(lZap, "ZAP", false);
  const rt::Value readOnly(lReadOnly.logicalOr(false));
  rt::Value alias = cAlias.isText() && !cAlias.text().empty() ? cAlias : rt::Value();
  // Picks an unused area once; the tries below then open in the current area, so a retry does not
  // take up a further one.
  if (Flag(lNew, "NEW", true)) rt::DbSelectArea(rt::Value("0"));
  data::WaitSpec spec;
  spec.attempt = [&] {
    rt::DbUseArea(rt::Value(false), {}, cDatabase, alias, rt::Value(shared), readOnly);
    if (rt::NetErr()) return false;
    if (zap) rt::DbZap();
    return true;
  };
  spec.tickSeconds = kNetUseTick;
  spec.halfSecondsPerTick = 2;
  LimitUnlessNotPositive(spec, nSeconds);
  spec.windowText = [&] { return msg.textOr("") + "File Open " + cDatabase; };
  spec.retryQuitLines = [&] { return std::vector<std::string>{"Cannot Use" + cDatabase}; };
  spec.quitReason = [&] { return "Couldn't Use file " + cDatabase + MyStack(); };
  return data::WaitFor(spec);
}

bool RecLock(const rt::Value& nSeconds) {
  RT_PROC("RECLOCK");
  if (rt::RLock()) return true;
  data::WaitSpec spec;
  spec.attempt = [] { return rt::DbRLock(rt::Value(double(rt::RecNo()))); };
  LimitUnlessNotPositive(spec, nSeconds);
  spec.windowText = [] { return "Record Lock " + rt::Alias() + Str7(rt::RecNo()); };
  spec.retryQuitLines = [] {
    return std::vector<std::string>{"Cannot Lock Record " + Str7(rt::RecNo()), "File " + rt::Alias(), Callers()};
  };
  spec.quitReason = [] {
    return "Couldn't Lock " + rt::Alias() + rt::Str(rt::Number{double(rt::RecNo()), 0}) + MyStack();
  };
  return data::WaitFor(spec);
}

bool AddRec(const rt::Value& nWaitSeconds) {
  RT_PROC("ADDREC");
  auto append = [] {
    rt::DbAppend();
    return !rt::NetErr();
  };
  if (append()) return true;
  data::WaitSpec spec;
  spec.attempt = append;
  LimitUnlessZero(spec, nWaitSeconds);
  spec.escapeAsks = false;
  spec.windowText = [] { return "Record Add " + rt::Alias(); };
  spec.retryQuitLines = [] {
    return std::vector<std::string>{"Cannot Add Record " + Str7(rt::RecNo()), "File " + rt::Alias(), Callers()};
  };
  spec.quitReason = [] { return "Couldn't Add " + rt::Alias() + MyStack(); };
  return data::WaitFor(spec);
}

bool FilLock(const rt::Value& nSeconds) {
  RT_PROC("FILLOCK");
  if (rt::FLock()) return true;
  data::WaitSpec spec;
  spec.attempt = [] { return rt::FLock(); };
  spec.attemptAfterTick = true;
  LimitUnlessZero(spec, nSeconds);
  spec.windowText = [] { return "File Lock " + rt::Alias(); };
  spec.retryQuitLines = [] { return std::vector<std::string>{"Cannot Lock File " + rt::Alias(), Callers()}; };
  spec.quitReason = [] { return "Couldn't Lock " + rt::Alias() + MyStack(); };
  return data::WaitFor(spec);
}

bool AddLock() {
  RT_PROC("ADDLOCK");
  long before = rt::RecNo();
  // Record 1 stands for the right to append. In an empty table the move ends at end of file, where
  // there is nothing to lock, and that counts as success.
  rt::DbGoto(1);
  bool locked = rt::Eof() || rt::RLock();
  if (!locked) {
    data::WaitSpec spec;
    spec.attempt = [] { return rt::RLock(); };
    // WaitSpec starts out unlimited, and the limit is ignored unless this is turned off.
    spec.unlimited = false;
    spec.limitSeconds = kAddLockSeconds;
    spec.windowText = [] { return "Add Lock " + rt::Alias() + Str7(rt::RecNo()); };
    spec.retryQuitLines = [] {
      return std::vector<std::string>{"Cannot Gain AddLock ", "File " + rt::Alias(), Callers()};
    };
    locked = data::WaitFor(spec);
  }
  rt::DbGoto(before);
  return locked;
}

namespace data {

bool CreateIndexUnderFileLock(const std::string& file, const std::string& keyText, const rt::Value& nSeconds) {
  if (!FilLock(nSeconds)) return false;
  // The result is kept first, so that the file lock is released whether or not the build
  // succeeded.
  const bool built = rt::DbCreateIndex(file, keyText);
  rt::DbUnlock();
  return built;
}

}  // namespace data
