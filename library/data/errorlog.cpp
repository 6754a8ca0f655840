/*
 * Builds the text report of a runtime error and appends it to a log file. ErrorLogReport joins the
 * header, the error's members, the call chain and, for some error codes, the open tables; ErrorLog
 * and NoteInErrorLog both write that text. ErrorLog also tells the user the result, and ends the
 * program when no file takes the report. The helpers' texts start with a line break, so they can
 * be joined without separators.
 */
#include "library/data/errorlog.h"

#include "library/util/errorlogfiles.h"
#include "library/util/logsecrets.h"
#include "library/util/machinenames.h"
#include "library/util/paths.h"
#include "library/util/problemreports.h"
#include "library/util/valuetext.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/thread.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/os/console.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/places.h"
#include "runtime/os/programinfo.h"
#include "runtime/table/workarea.h"
#include "runtime/table/workareas.h"

namespace data {
namespace {

constexpr const char* kNewLine = "\r\n";

// A member line: the label, its colon in column 21, a blank, the value.
std::string Member(const std::string& label, const std::string& value) {
  // The longest label, canSubstitute, makes exactly 20 characters with its prefix; a longer one
  // would be cut.
  std::string line = "oError:" + label;
  line.resize(20, ' ');
  return kNewLine + line + ": " + value;
}

// Redaction works on the finished text, the form that goes into the log.
std::string Shown(const rt::Value& value) { return util::Redacted(rt::OutText(value)); }

// Gives one line for each argument, or a single NIL line when args is no array; an empty array
// adds nothing.
std::string ArgumentLines(const rt::Value& args) {
  if (!args.isArray()) return std::string(kNewLine) + std::string(10, ' ') + " -> NIL";
  std::string lines;
  for (const rt::Value& arg : args.array()->items) {
    lines += std::string(kNewLine) + std::string(9, ' ') + " -> VALTYPE: " + arg.typeLetter();
    // An object is shown by its class alone; its contents do not go into the log.
    if (arg.isObject()) {
      lines += " CLASS: " + arg.object()->className();
    } else {
      lines += " VALUE: " + util::Redacted(ToText(arg));
    }
  }
  return lines;
}

std::string MemberLines(const rt::Error& e) {
  // Padded by hand to the same colon column, since Member would put a value right behind the colon
  // and the arguments need lines of their own.
  return std::string(kNewLine) + "oError:args         :" + ArgumentLines(e.args) +
         Member("canDefault", Shown(e.canDefault)) + Member("canRetry", Shown(e.canRetry)) +
         Member("canSubstitute", Shown(e.canSubstitute)) + Member("cargo", Shown(e.cargo)) +
         Member("description", Shown(e.description)) + Member("filename", Shown(e.fileName)) +
         Member("genCode", Shown(e.genCode)) + Member("operation", Shown(e.operation)) +
         Member("osCode", Shown(e.osCode) + "  " + rt::DosErrorMessage(e.osCode)) +
         Member("severity", Shown(e.severity)) + Member("subCode", Shown(e.subCode)) +
         Member("subSystem", Shown(e.subSystem)) + Member("thread", Shown(e.thread)) +
         Member("tries", Shown(e.tries));
}

// Errors of the table engine and of arithmetic list the open tables.
bool ListsTables(int genCode) { return genCode < 23 || (genCode > 39 && genCode < 100); }

std::string TableLines() {
  std::string lines = std::string(kNewLine) + std::string(60, '-') + kNewLine + "Active Databases" + kNewLine +
                      "    Number Alias                 Record         Lastrec";
  util::ForEachTableArea([&](int n, rt::table::WorkArea& area) {
    lines += kNewLine + rt::OutText(n) + " " + util::AliasColumn(area.alias()) + " " +
             rt::OutText(area.recNo()) + " " + rt::OutText(area.lastRec());
  });
  return lines;
}

std::string HeaderLines() {
  // An error may come with no table open; the header then shows an empty alias and record 0.
  rt::table::WorkArea* current = rt::table::CurrentArea();
  std::string alias = current ? current->alias() : std::string();
  long recNo = current ? current->recNo() : 0;
  return std::string(kNewLine) + kNewLine + std::string(78, '-') + kNewLine + "ERROR LOG of \"" + rt::ExeName() +
         "\" Date: " + rt::DToC(rt::Date::today()) + " " + rt::Time() + kNewLine + "Directories: " + MyFullPath() +
         "   Working: " + MyDir() + kNewLine + "1.76 Alias " + alias + " " + std::to_string(recNo) + "   User " +
         UserName() + " | " + NetName() + kNewLine + kNewLine + "Halden version     : " + rt::os::RuntimeVersion() +
         "." + rt::os::RuntimeBuild() + kNewLine + "Operating system    : " + rt::os::OperatingSystemText() +
         kNewLine + std::string(60, '-');
}

}  // namespace

std::string ErrorLogReport(const rt::Error& e) {
  std::string rule = std::string(kNewLine) + std::string(60, '-');
  // CallChain counts from here: 0 the log, 1 the handler, 2 the error block.
  std::string report = HeaderLines() + MemberLines(e) + rule + kNewLine + "CALLSTACK:" + rule +
                       util::CallChain(3, "\r\nCalled from ", "");
  // Code 12, a division by zero, is below 23 and brings the table list; codes 23 to 39 and from
  // 100 on leave it out.
  if (ListsTables(e.genCode)) report += TableLines();
  // An entry appended after it (ErrLog's, or a note) opens without a line
  // break: the report ends its own line.
  return report + kNewLine;
}

// The returned file name is dropped: no message follows, whether or not the note was written.
void NoteInErrorLog(const rt::ErrorPtr& oError) { util::AppendToErrorLog(MySystemPath(), ErrorLogReport(*oError)); }

void TellUser(const std::string& text) { rt::ConfirmBox(rt::Value(), text, "", rt::confirm::kOk); }

}  // namespace data

void ErrorLog(const rt::ErrorPtr& oError) {
  RT_PROC("ERRORLOG");
  std::string name = util::AppendToErrorLog(MySystemPath(), data::ErrorLogReport(*oError));
  // An empty name means that no file took the report, and the program ends here; otherwise control
  // goes back to the caller.
  if (name.empty()) {
    data::TellUser("Unable to open error log file");
    rt::Quit(1);
  }
  data::TellUser("Error log was written to the file " + name);
}
