/*
 * Trims the user log table once it reaches a record count, either by moving it whole to a dated
 * archive or by deleting its oldest records. Both ways first open the log exclusive, retrying for
 * some seconds, and count its records. Notes go through kpLog to the user log itself, so they come
 * when the exclusive open has ended or was never had. The work area current at the start is
 * selected again at the end.
 */
#include "library/data/logtrim.h"

#include <chrono>
#include <thread>

#include "library/data/guarded.h"
#include "library/data/userlog.h"
#include "library/util/filehelpers.h"
#include "library/util/numbers.h"
#include "library/util/paths.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/numtext.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr int kOpenTries = 50;  // a note being written holds the log for a moment
constexpr auto kOpenStep = std::chrono::milliseconds(100);

// Opens the log exclusive under the alias "log"; false when it stays in use.
// A refused try writes nothing: a note per try would grow the log it trims.
bool OpenAlone(const std::string& file) {
  // At most 50 tries with a 100 ms pause after each, so a log that stays in use costs five seconds
  // of pauses before the answer is false.
  for (int i = 0; i < kOpenTries; ++i) {
    bool opened = false;
    data::RunGuarded([&] { opened = rt::DbUseArea(true, {}, file, "log", false, false); });
    if (opened) return true;
    std::this_thread::sleep_for(kOpenStep);
  }
  return false;
}

// "MM-DD-YY.log" of today.
std::string ArchiveName() {
  const rt::Date today = rt::Date::today();
  auto two = [](int n) { return rt::StrZero(rt::Number{double(n), 0}, 2); };
  return two(today.month()) + "-" + two(today.day()) + "-" + two(today.year() % 100) + ".log";
}

void Archive(const std::string& folder, const std::string& name, long nTest) {
  const std::string file = folder + name;
  if (!OpenAlone(file)) {
    kpLog(rt::Value("  Logsize - Can`t open " + name));
    return;
  }
  const long size = rt::LastRec();
  rt::DbCloseArea();
  if (size < nTest) return;
  const std::string dated = ArchiveName();
  if (rt::FRename(file, folder + dated) != 0) {
    kpLog(rt::Value("  Rename failed in Logsize()"));
    return;
  }
  // The rename has freed the log's name, so the new empty table can take it. Only then is the
  // dated file copied out, and it is erased only when the copy succeeded.
  if (!rt::DbCreate(file, data::UserLogStructure())) {
    rt::FRename(folder + dated, file);  // put the old log back rather than have none
    return;
  }
  if (kpFcopy(folder + dated, MyFullPath() + "archive/" + dated)) {
    rt::FErase(folder + dated);
    kpLog(rt::Value("User log archived as " + dated));
  } else {
    kpLog(rt::Value("  kpFcopy failed in logSize - " + dated));
  }
}

void Purge(const std::string& folder, const std::string& name, long nTest, long nSave) {
  if (!OpenAlone(folder + name)) return;  // in use all along: next start
  const long size = rt::LastRec();
  // With 2600 records and nSave 1500, takeOut is 1100: records 1 to 1100 go and the last 1500
  // stay. A takeOut of 0 or less leaves the log alone.
  const long takeOut = size - nSave;
  if (size < nTest || takeOut <= 0) {
    rt::DbCloseArea();
    return;
  }
  rt::Date begin, end;
  // Both dates for the note are read before the pack, which removes these records; begin is the
  // first date that is not empty.
  for (rt::DbGoTop(); !rt::Eof() && begin.isEmpty(); rt::DbSkip(1)) begin = rt::FieldGet(1).dateOr(rt::Date());
  rt::DbGoto(takeOut);
  end = rt::FieldGet(1).dateOr(rt::Date());
  const bool trimmed = data::RunGuarded([&] {
    for (long n = 1; n <= takeOut; ++n) {
      rt::DbGoto(n);
      rt::DbDelete();
    }
    rt::DbPack();
  });
  rt::DbCloseArea();
  if (!trimmed) {
    kpLog(rt::Value("  Logsize - trim failed, log unchanged"));
    return;
  }
  kpLog(rt::Value("Sizelog: " + kpStrnum(rt::Value(double(takeOut))) + " recs - " + rt::DToC(begin) + " - " +
                  rt::DToC(end)));
}

}  // namespace

void kpLogsize(const rt::Value& nTest, const rt::Value& nSave, const rt::Value& cMode) {
  RT_PROC("KPLOGSIZE");
  const long test = static_cast<long>(nTest.numOr(2500)), save = static_cast<long>(nSave.numOr(1500));
  const int caller = rt::Select();
  if (!rt::File(MyFullPath() + kpGetUserLogFile())) {
    kpLog(rt::Value("  Logsize - Can`t open " + kpGetUserLogFile()));
  } else if (cMode.textOr("purge") == "save") {
    Archive(MyFullPath(), kpGetUserLogFile(), test);
  } else {
    Purge(MyFullPath(), kpGetUserLogFile(), test, save);
  }
  rt::DbSelectArea(rt::Value(caller));
}
