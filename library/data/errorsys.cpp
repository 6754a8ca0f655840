/*
 * Answers runtime errors for the whole program. ErrorSys installs an error block that passes each
 * error through StandardEH to one static ErrorHandler, whose error count all threads share. The
 * handler tries the guard for a program already ending, then the silent answers, then a box, and
 * its return value tells the runtime how to go on. When the box brings neither Retry nor Ignore,
 * the count is raised, the log written and the program ended, in that order.
 */
#include "library/data/errorsys.h"

#include <string_view>

#include "library/data/errorlog.h"
#include "library/util/problemreports.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/forcedend.h"
#include "runtime/core/thread.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/os/errorcodes.h"
#include "runtime/table/tablefault.h"

namespace data {
namespace {

constexpr const char* kBoxTitle = "Halden Error Message";
// Added to the icon: the box has no owner window.
constexpr int kOwnerlessStyle = 65536 + 65536;

bool IsDivision(const std::string& operation) {
  return operation.find('/') != std::string::npos || operation.find('%') != std::string::npos;
}

bool IsZero(const rt::Value& v) { return v.isNumber() && v.num() == 0; }

// Cases b and c: a division or modulus whose operands are 0 (and 0, or none).
bool IsZeroByZero(const rt::Error& e) {
  if (e.genCode != rt::gen::kZeroDivide || !IsDivision(e.operation) || !e.args.isArray()) return false;
  const rt::Array& args = *e.args.array();
  // Arguments are counted from 1. 0/0 gives {0, 0} and passes; 5/0 gives {5, 0}, fails here and
  // gets the box.
  if (!IsZero(args.get(1))) return false;
  return args.size() == 1 || IsZero(args.get(2));
}

// The box text: the message, the operating-system line, the call chain.
std::string BoxText(const rt::Error& e) {
  std::string text = ErrorMessage(e);
  if (e.osCode != 0) {
    text += ";Operating system error : " + std::to_string(e.osCode) + " " + rt::DosErrorMessage(e.osCode);
  }
  // Level 0 is StandardEH, 1 the error block, 2 where the error arose.
  text += util::CallChain(2, ";Called from ", "");
  for (char& c : text) {
    if (c == ';') c = '\r';
  }
  return text;
}

}  // namespace

// An optional, because 0 and false are answers in themselves; none means that the box must ask.
std::optional<rt::Value> SilentAnswer(const rt::Error& e) {
  if (e.genCode == rt::gen::kArithmetic || IsZeroByZero(e)) return rt::Value(0);
  if (e.genCode == rt::gen::kSharedOpen && e.osCode == rt::os::winerr::kSharingViolation && e.canDefault) {
    return rt::Value(false);
  }
  if (e.genCode == rt::gen::kAppendLock && e.canDefault) return rt::Value(false);
  return std::nullopt;
}

int ErrorButtons(const rt::Error& e) {
  // Both flags are tested together first, since either single test below would also match and
  // offer fewer choices.
  if (e.canDefault && e.canRetry) return rt::confirm::kAbortRetryIgnore;
  if (e.canRetry) return rt::confirm::kRetryCancel;
  if (e.canDefault) return rt::confirm::kOkCancel;
  return rt::confirm::kOk;
}

int ErrorIcon(const rt::Error& e) {
  switch (e.severity) {
    case 3:
    case 2: return rt::confirm::kIconStop;
    case 1: return rt::confirm::kIconWarning;
    default: return rt::confirm::kIconInformation;
  }
}

rt::Value ErrorHandler::handle(const rt::ErrorPtr& oError) {
  // A count of 1 or more means that some thread is ending the program; errors raised meanwhile
  // must not open another box.
  if (nError_.load() >= 1) return guardNested();
  if (std::optional<rt::Value> silent = SilentAnswer(*oError)) return *silent;
  return showBox(oError);
}

// An error while the program is ending: the first gets NIL, and from then on
// every error of this thread takes its default; a later one ends at once.
rt::Value ErrorHandler::guardNested() {
  rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList&) { return rt::Value(false); })));
  // The count passes 1 when two threads each had a box open and both went on to end the program.
  if (nError_.load() > 1) services_.quit(1);
  return {};
}

rt::Value ErrorHandler::showBox(const rt::ErrorPtr& oError) {
  const rt::Error& e = *oError;
  int answer = services_.box(BoxText(e), kBoxTitle, ErrorButtons(e), ErrorIcon(e) + kOwnerlessStyle);
  if (answer == rt::confirm::kAnswerRetry) return rt::Value(true);
  if (answer == rt::confirm::kAnswerIgnore) return rt::Value(false);
  endProgram(oError);
  return {};
}

void ErrorHandler::endProgram(const rt::ErrorPtr& oError) {
  // Raised before the log is written, so that an error during the writing meets the guard in
  // handle and starts no second log.
  nError_.fetch_add(1);
  services_.writeLog(oError);
  services_.quit(1);
}

}  // namespace data

namespace {

data::ErrorHandler& ProgramHandler() {
  static data::ErrorHandler handler({
      .box = [](const std::string& text, const std::string& title, int buttons, int style) {
        return rt::ConfirmBox(rt::Value(), text, title, buttons, style);
      },
      .writeLog = [](const rt::ErrorPtr& oError) { ErrorLog(oError); },
      .quit = [](int exitCode) { rt::Quit(exitCode); },
  });
  return handler;
}

}  // namespace

void ErrorSys() {
  // Notes of the table engine and forced-end lines go straight to the error log and pass by the
  // handler, so they open no error box.
  rt::table::SetNoteSink(data::NoteInErrorLog);
  rt::SetForcedEndSink([](const std::string& line) { data::NoteInErrorLog(rt::MakeError(0, line, {}, "VHC")); });
  rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList& args) {
    RT_PROC("(b)ERRORSYS");
    // An argument that is no error object gets the default answer, false.
    rt::ErrorPtr oError = args.empty() ? nullptr : args[0].as<rt::Error>();
    return oError ? StandardEH(oError) : rt::Value(false);
  })));
}

rt::Value StandardEH(const rt::ErrorPtr& oError) {
  RT_PROC("STANDARDEH");
  return ProgramHandler().handle(oError);
}

std::string ErrorMessage(const rt::Error& e) {
  std::string text = e.severity > 1 ? "Error " : "Warning ";
  text += e.subSystem + "/" + std::to_string(e.subCode);
  text += ";Description : " + e.description;
  if (!e.fileName.empty()) text += ";File : " + e.fileName;
  if (!e.operation.empty()) text += ";Operation : " + e.operation;
  text += ";Thread ID : " + std::to_string(e.thread);
  // Only a cargo of exactly three elements adds text: its third, cut into pieces of 50 characters.
  if (e.cargo.isArray() && e.cargo.array()->size() == 3) {
    text += ";" + LineSplit(e.cargo.array()->get(3).textOr(""), 50);
  }
  return text;
}

std::string LineSplit(const std::string& cMessage, int nMaxCol) {
  // Also keeps a zero or negative width away from the division below.
  if (nMaxCol <= 0 || cMessage.size() <= static_cast<size_t>(nMaxCol)) return cMessage;
  std::string out;
  // 120 characters at width 50 make 120 / 50 + 1 = 3 pieces, of 50, 50 and 20.
  size_t pieces = cMessage.size() / nMaxCol + 1;
  for (size_t i = 0; i < pieces; ++i) {
    size_t from = i * nMaxCol;
    out += (from < cMessage.size() ? cMessage.substr(from, nMaxCol) : std::string()) + ";";
  }
  return out;
}
