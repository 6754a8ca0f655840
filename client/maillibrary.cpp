#include "client/maillibrary.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>

#include "library/popups/messagebox.h"
#include "library/util/keptnews.h"
#include "library/util/replaceable.h"
#include "library/util/textfiles.h"
#include "runtime/core/callstack.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/helperwait.h"
#include "runtime/gui/bridge/quitpending.h"
#include "runtime/gui/confirmbox.h"
#include "runtime/os/winapi/dllcall.h"

namespace client {
namespace {

constexpr char kLibraryName[] = "QmxMapi.Dll";
constexpr char kProblemLog[] = "Varnholt.PRN";
constexpr size_t kNameWidth = 24;
constexpr int32_t kFailure = 2;  // MAPI_E_FAILURE

// The entry points the program calls, bound in this order.
enum Entry { kIsInit, kInit, kIsLoggedOn, kLogon, kSendMail, kEntryCount };
constexpr std::array<const char*, kEntryCount> kEntryNames = {"QmxMapiIsInit", "QmxMapiInit", "QmxMapiIsLoggedOn",
                                                              "QmxMapiLogon", "QmxMapiSendMail"};

// Simple MAPI names by code; codes 0 and 7 have none here.
constexpr std::array<const char*, 27> kCodeNames = {
    "",                    "USER_ABORT",          "FAILURE",                  "LOGIN_FAILURE",
    "DISK_FULL",           "INSUFFICIENT_MEMORY", "ACCESS_DENIED",            "",
    "TOO_MANY_SESSIONS",   "TOO_MANY_FILES",      "TOO_MANY_RECIPIENTS",      "ATTACHMENT_NOT_FOUND",
    "ATTACHMENT_OPEN_FAILURE", "ATTACHMENT_WRITE_FAILURE", "UNKNOWN_RECIPIENT", "BAD_RECIPTYPE",
    "NO_MESSAGES",         "INVALID_MESSAGE",     "TEXT_TOO_LARGE",           "INVALID_SESSION",
    "TYPE_NOT_SUPPORTED",  "AMBIGUOUS_RECIPIENT", "MESSAGE_IN_USE",           "NETWORK_FAILURE",
    "INVALID_EDITFIELDS",  "INVALID_RECIPS",      "NOT_SUPPORTED"};

// Tells why the last logon or send failed, when the code alone cannot; a
// library may lack it.
constexpr char kLastProblemEntry[] = "QmxMapiLastProblem";
constexpr size_t kProblemRoom = 1000;
// Tells whether the last mail went out rather than to the user's mail
// program; a library may lack it.
constexpr char kSubmittedEntry[] = "QmxMapiSubmitted";

// The loaded library and its bound entry points.
struct MailLibrary {
  int handle = 0;
  std::array<rt::os::PreparedCall, kEntryCount> calls;
  rt::os::PreparedCall lastProblem;  // not valid when the library lacks it
  rt::os::PreparedCall submitted;    // not valid when the library lacks it
};

std::mutex gLibraryMutex;
std::optional<MailLibrary> gLibrary;  // guarded by gLibraryMutex

util::Replaceable<MailBoxes>& InstalledBoxes() {
  static util::Replaceable<MailBoxes> boxes(MailBoxes{
      [](const std::string& text) { rt::ConfirmBox(rt::Value(), text, ""); },
      [](const std::string& text, int hundredths) { kpQmsg(rt::Value(text), {}, rt::Value(hundredths)); }});
  return boxes;
}

// A close that waits for its question cancels the box: the text is kept for
// the user who stays in the program.
void ShowPlain(const std::string& text) {
  CurrentMailBoxes().plain(text);
  util::KeepIfEnding({text});
}

void LogProblem(const std::string& line) {
  std::string file = kProblemLog;
  MyFileAppend(file, line);
}

bool IsLoaded() {
  std::lock_guard lock(gLibraryMutex);
  return gLibrary.has_value();
}

// Why the library cannot be used: the box's text (also Varnholt.PRN's line)
// and what failed, for the sender.
struct LoadProblem {
  std::string shown;
  std::string failed;
};

// Loads the library and binds every entry point the program calls. Nothing
// on success.
std::optional<LoadProblem> LoadAndBind() {
  MailLibrary library;
  library.handle = rt::os::LoadDll(kLibraryName);
  if (library.handle == 0) return LoadProblem{"QMXMAPI.DLL not found!", "The mail library QMXMAPI.DLL was not found."};
  for (int entry = 0; entry < kEntryCount; ++entry) {
    library.calls[entry] = rt::os::PrepareCall(library.handle, kEntryNames[entry]);
    if (!library.calls[entry].valid()) {
      rt::os::UnloadDll(library.handle);
      return LoadProblem{std::string("QMXMAPI.DLL has no entry point ") + kEntryNames[entry] + "!",
                         std::string("The mail library QMXMAPI.DLL has no entry point ") + kEntryNames[entry] + "."};
    }
  }
  library.lastProblem = rt::os::PrepareCall(library.handle, kLastProblemEntry);
  library.submitted = rt::os::PrepareCall(library.handle, kSubmittedEntry);
  std::lock_guard lock(gLibraryMutex);
  gLibrary = std::move(library);
  return std::nullopt;
}

// Calls a bound entry point; FAILURE when the library is not loaded.
int32_t Call(Entry entry, rt::os::DllArgs args = {}) {
  rt::os::PreparedCall call;
  {
    std::lock_guard lock(gLibraryMutex);
    if (!gLibrary) return kFailure;
    call = gLibrary->calls[entry];
  }
  return rt::os::ExecuteCall(call, std::move(args));
}

// An entry point a library may lack; not valid when it lacks it or none is loaded.
rt::os::PreparedCall OptionalCall(rt::os::PreparedCall MailLibrary::*entry) {
  std::lock_guard lock(gLibraryMutex);
  return gLibrary ? (*gLibrary).*entry : rt::os::PreparedCall();
}

// What the library says about its last failure; "" when it says nothing.
std::string LastProblem() {
  const rt::os::PreparedCall call = OptionalCall(&MailLibrary::lastProblem);
  if (!call.valid()) return {};
  rt::Value buffer(std::string(kProblemRoom, ' '));
  const int32_t length = rt::os::ExecuteCall(call, {rt::os::DllArg::Ref(buffer)});
  if (length <= 0 || !buffer.isText()) return {};
  return buffer.text().substr(0, std::min(static_cast<size_t>(length), buffer.text().size()));
}

// Hands what failed to the caller that asked for it.
void NoteFailure(std::string* failure, std::string what) {
  if (failure) *failure = std::move(what);
}

// Shows why the library's `step` ("logon", "send") answered `code`: the
// library's own text when it has one, else the code's name. Returns what
// failed: that text, or the step and the code.
std::string ShowFailure(const char* step, int32_t code) {
  if (std::string problem = LastProblem(); !problem.empty()) {
    ShowPlain(problem);
    return problem;
  }
  NotifyError(rt::Value(code));
  return std::string("The mail library refused the ") + step + ": " + rt::Trim(MapiErrorText(rt::Value(code))) +
         " (code " + std::to_string(code) + ").";
}

// The Simple MAPI name of the code `nErr`; "" for 0, 7 and every other value.
std::string CodeName(const rt::Value& nErr) {
  if (!nErr.isNumber()) return {};
  const double code = nErr.num();
  if (code < 0 || code >= kCodeNames.size() || code != std::floor(code)) return {};
  return kCodeNames[static_cast<size_t>(code)];
}

}  // namespace

MailBoxes CurrentMailBoxes() { return InstalledBoxes().get(); }

MailBoxes SetMailBoxes(MailBoxes boxes) { return InstalledBoxes().set(std::move(boxes)); }

bool MyMapiSendMail(const std::string& cSubject, const std::string& cMessage, const std::string& cAdresses,
                    const rt::Value& cAttachments, std::string* failure) {
  RT_PROC("MyMapiSendMail");
  const std::string attachments = cAttachments.isText() ? cAttachments.text() : "";
  if (!QmxMapiI(failure)) return false;
  if (Call(kIsLoggedOn) == 0) {
    if (const int32_t code = Call(kLogon); code != 0) {
      NoteFailure(failure, ShowFailure("logon", code));
      return false;
    }
  }
  // The library may wait for the desktop's mail program (or a mail server).
  // A close lets a send to a server run to its end, so that it asks its
  // questions after it, unless the user stops waiting for it: cut, the
  // library's text says whether the mail may have gone. The window names
  // no step: the send may stall before any server answered.
  const int32_t code = [&] {
    const rt::gui::HelperWait busy;
    const rt::WindingDown sending({"the mail being sent", [thread = gettid()] { rt::os::EndHelperWaitsOf(thread); }});
    return Call(kSendMail, {cAdresses, cSubject, cMessage, attachments, 0});
  }();
  if (code != 0) {
    NoteFailure(failure, ShowFailure("mail", code));
    LogProblem("MAPI Transmit Error: " + std::to_string(code));
    return false;
  }
  return true;
}

bool MailWasSubmitted() {
  const rt::os::PreparedCall call = OptionalCall(&MailLibrary::submitted);
  return call.valid() && rt::os::ExecuteCall(call, {}) == 1;
}

bool QmxMapiI(std::string* failure) {
  RT_PROC("QmxMapiI");
  if (!IsLoaded()) {
    if (const std::optional<LoadProblem> problem = LoadAndBind()) {
      ShowPlain(problem->shown);
      LogProblem(problem->shown);
      NoteFailure(failure, problem->failed);
      return false;
    }
  }
  if (Call(kIsInit) == 0) {
    if (const int32_t code = Call(kInit); code != 0) {
      ShowPlain("MAPI could not be initialized!  Errorcode: " + std::to_string(code));
      LogProblem("MAPI Error: " + std::to_string(code));
      NoteFailure(failure, "The mail library could not be initialised (error code " + std::to_string(code) + ").");
      ReleaseMailLibrary();
      return false;
    }
  }
  return true;
}

void ReleaseMailLibrary() {
  std::lock_guard lock(gLibraryMutex);
  if (gLibrary) rt::os::UnloadDll(gLibrary->handle);
  gLibrary.reset();
}

std::string MapiErrorText(const rt::Value& nErr) {
  if (nErr.isNumber() && nErr.num() == 0) return "Successful!";
  std::string name = CodeName(nErr);
  if (name.empty()) return "Unknown Mapi Error";
  name.resize(kNameWidth, ' ');
  return name;
}

void NotifyError(const rt::Value& nErr) {
  RT_PROC("NotifyError");
  ShowPlain(MapiErrorText(nErr));
}

}  // namespace client
