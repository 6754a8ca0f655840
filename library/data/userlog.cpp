#include "library/data/userlog.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "library/data/tableopens.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

std::mutex gMutex;
bool gUserLogOn = false;                  // lUserLogOn
std::string gUserLogFile = "dflog.dbf";   // cUserLogFile

thread_local bool tInLog = false;  // this thread is inside kpLog

// Marks the thread as inside kpLog for the guard's life.
class InLog {
 public:
  InLog() { tInLog = true; }
  ~InLog() { tInLog = false; }
  InLog(const InLog&) = delete;
  InLog& operator=(const InLog&) = delete;
};

// While the trim has the log to itself (a moment) the log is missing, cannot
// be opened or refuses appends: each step is tried again for this long.
constexpr auto kRetryFor = std::chrono::seconds(3);
constexpr auto kRetryStep = std::chrono::milliseconds(50);

void Tell(const std::string& what) { util::Message({what, "Notify System Administrator"}); }

// Tries `step` until it succeeds or the retry time is over.
bool Retried(const std::function<bool()>& step) {
  const auto until = std::chrono::steady_clock::now() + kRetryFor;
  while (!step()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(kRetryStep);
  }
  return true;
}

// Appends the note in the current area (the log).
void AppendNote(const std::string& note) {
  if (!Retried([] { return rt::DbAppend(), !rt::NetErr(); })) {
    Tell("Can't append in user log");
    return;
  }
  rt::FieldPut(1, rt::Value(rt::Date::today()));
  rt::FieldPut(2, rt::Value(rt::Time()));
  rt::FieldPut(3, rt::Value(note));
  rt::DbCommit();
}

}  // namespace

bool kpSetUserLog(const rt::Value& lVal, const rt::Value& cFilename) {
  std::lock_guard lock(gMutex);
  bool before = gUserLogOn;
  if (lVal.isLogical()) gUserLogOn = lVal.logical();
  if (cFilename.isText()) gUserLogFile = cFilename.text();
  return before;
}

std::string kpGetUserLogFile() {
  std::lock_guard lock(gMutex);
  return gUserLogFile;
}

void kpLog(const rt::Value& cMsg) {
  RT_PROC("KPLOG");
  static const std::string cFilename = kpGetUserLogFile();
  if (tInLog || !kpSetUserLog()) return;
  InLog inLog;
  std::string noted = rt::Alias();
  std::string alias;
  if (!Retried([] { return rt::File(cFilename); })) {
    Tell("Can't find user log");
  } else if (!Retried([&] { return kpOpenDbf(cFilename, alias, rt::Value("shared"), {}, {}, rt::Value(true)); })) {
    Tell("Can't open user log");
  } else {
    AppendNote(cMsg.isText() ? cMsg.text() : " ");
    rt::DbCloseArea();
  }
  if (!noted.empty() && rt::Select(rt::Value(noted)) > 0) rt::DbSelectArea(rt::Value(noted));
}

namespace data {

rt::Value UserLogStructure() {
  auto row = [](const char* name, const char* type, int width) {
    return rt::Value(rt::NewArray({rt::Value(name), rt::Value(type), rt::Value(width), rt::Value(0)}));
  };
  return rt::Value(rt::NewArray({row("DATE", "D", 8), row("TIME", "C", 8), row("NOTE", "C", 45)}));
}

}  // namespace data
