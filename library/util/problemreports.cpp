/*
 * Builds two kinds of diagnostic text and appends them to files: MyErrMsg a full report with the
 * open tables, ErrLog a shorter entry that falls back to standard error. Both pass the caller's
 * values through util::Redacted and take the call levels from CallChain, MyErrMsg by way of
 * MyStack. RT_PROC gives these three routines a call level of their own, which the start level 2
 * counts on.
 */
#include "library/util/problemreports.h"

#include <algorithm>
#include <cstdio>

#include "library/util/errorlogfiles.h"
#include "library/util/logsecrets.h"
#include "library/util/machinenames.h"
#include "library/util/paths.h"
#include "library/util/textfiles.h"
#include "library/util/valuetext.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/text.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/files.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace util {
namespace {

constexpr int kLastReportedArea = 199;

std::string TrimRight(std::string text) {
  // For a text of blanks only, the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// An entry no file of the error log took, with why, where the user or whoever
// started the program can still find it: standard error, as the terminal's
// UTF-8 lines.
void TellOnStandardError(const std::string& entry, int code) {
  std::string text = "The error log could not take this entry (error " + std::to_string(code) + ": " +
                     rt::DosErrorMessage(code) + "):\n" + entry;
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  const std::string shown = rt::ToUtf8(text);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

// Registers no call level of its own, so level 0 is the routine that calls it; an RT_PROC here
// would shift every caller's levels by one.
std::string CallChain(int firstLevel, std::string_view before, std::string_view after) {
  std::string chain;
  for (int level = firstLevel;; ++level) {
    std::string name = rt::ProcName(level);
    if (name.empty()) break;
    chain.append(before).append(TrimRight(name) + "(" + std::to_string(rt::ProcLine(level)) + ")").append(after);
  }
  return chain;
}

std::string AliasColumn(const std::string& alias) {
  std::string column = alias.substr(0, 12);
  column.resize(12, ' ');
  return column;
}

void ForEachTableArea(const std::function<void(int number, rt::table::WorkArea& area)>& visit) {
  // The loop selects one area after another; this scope object puts the earlier one back when the
  // function ends.
  rt::table::AreaScope keep(rt::table::CurrentAreaNumber());
  for (int n = 1; n <= kLastReportedArea; ++n) {
    rt::table::WorkArea* area = rt::table::AreaByNumber(n);
    if (area == nullptr || area->alias().empty()) continue;
    rt::table::SelectAreaNumber(n);
    visit(n, *area);
  }
}

}  // namespace util

std::string MyStack() {
  RT_PROC("MYSTACK");
  // Level 0 is MYSTACK and level 1 its caller, so a report from MyErrMsg starts at the routine
  // that called MyErrMsg.
  return util::CallChain(2, "  :Called from ", "  \r\n");
}

void MyErrMsg(const rt::Value& cMsg) {
  RT_PROC("MYERRMSG");
  std::string report = Q2Str(rt::Date::today(), rt::Time(), MyDir(), NetName(), "|", UserName());
  if (cMsg.isText()) report += Q2Str(util::Redacted(cMsg.text()));
  report += Q2Str(MyStack());
  rt::table::WorkArea* current = rt::table::CurrentArea();
  report += Q2Str("Active Databases", current ? current->alias() : std::string());
  report += Q2Str("    Number Alias                 Record         Lastrec");
  util::ForEachTableArea([&](int n, rt::table::WorkArea& area) {
    report += Q2Str(n, util::AliasColumn(area.alias()), area.recNo(), area.lastRec());
  });
  report += Q2Str("");
  std::string file = MySystemPath() + "VERUVERE.ZID";
  MyFileAppend(file, report);
}

void ErrLog(const rt::ValueList& values) {
  RT_PROC("ERRLOG");
  std::string entry = rt::DToC(rt::Date::today()) + " " + rt::Time() + " " + UserName();
  if (values.empty()) {
    entry += "  UnKnown Error Type:\r\n";
  } else {
    entry += "  Error:\r\n";
    for (const rt::Value& value : values) entry += " " + util::Redacted(ToText(value)) + "\r\n";
  }
  entry += util::CallChain(2, "Called From  ", "\r\n") + "\r\n";
  // An empty answer means that no file took the entry; the error code is read straight after the
  // failed attempt, to tell why.
  if (util::AppendToErrorLog("", entry).empty()) util::TellOnStandardError(entry, rt::FError());
}
