#include "library/data/workcopy.h"

#include "library/data/sharedtables.h"
#include "library/data/waitwindow.h"
#include "library/util/paths.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace {

constexpr double kTick = 0.5;

// A logical, or a text that begins with `word` in any case; else `fallback`.
bool Flag(const rt::Value& value, const char* word, bool fallback) {
  if (value.isLogical()) return value.logical();
  if (value.isText()) return rt::Upper(value.text()).rfind(word, 0) == 0;
  return fallback;
}

// Copies the table into the local folder, trying each tick until it works
// or the program ends; its memo file follows a table that was copied. False
// when the program's end cut the copy short: then nothing more is copied.
bool CopyToLocalFolder(const std::string& fs, const std::string& local, double limit) {
  const data::WaitServices io = data::CurrentWaitServices();
  io.clearWindow();
  bool copied = false;
  for (int ctr = 1;; ++ctr) {
    copied = rt::CopyFile(fs + ".dbf", local + fs + ".dbf");
    io.tick(kTick);
    if (copied || rt::QuitPending()) break;  // the program's end asks nothing more
    if (ctr > limit && limit > 1 && io.notify({"Cannot Copy" + fs}, {" Retry ", " Quit "}) == 2) {
      io.quit("Couldn't Copy file " + fs);
    }
    if (ctr > 2) io.showWindow("Local Use Copy " + fs, ctr);
  }
  if (copied && rt::File(fs + ".dbt")) rt::CopyFile(fs + ".dbt", local + fs + ".dbt");
  io.clearWindow();
  return copied;
}

}  // namespace

bool LocalUse(const std::string& fs, const rt::Value& lExcl, const rt::Value& cAlias, const rt::Value& nSecs,
              const rt::Value& lNew, const rt::Value& lZapFile) {
  RT_PROC("LOCALUSE");
  bool exclusive = Flag(lExcl, "EXCL", true);
  bool zap = Flag(lZapFile, "ZAP", false);
  rt::Value limit = nSecs.isNumber() ? nSecs : rt::Value(240);
  rt::Value newArea = lNew.isText() ? rt::Value(Flag(lNew, "NEW", true)) : lNew;
  const std::string local = MyDir();
  if (!local.empty() && !rt::File(local + fs + ".dbf")) {
    if (!rt::File(fs + ".dbf")) data::CurrentWaitServices().quit("No source file " + fs);
    if (!CopyToLocalFolder(fs, local, limit.num())) return false;
    zap = true;
  }
  return NetUse(local + fs, rt::Value(zap || exclusive), cAlias, limit, newArea, rt::Value(zap));
}

rt::Value MySeekIt(const rt::Value& key, const rt::Value& bRet) {
  RT_PROC("MYSEEKIT");
  const long before = rt::RecNo();
  rt::DbSeek(key);
  rt::Value result = bRet.isBlock() ? rt::Eval(bRet) : rt::Value();
  rt::DbGoto(before);
  return result;
}
