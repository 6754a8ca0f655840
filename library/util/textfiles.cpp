#include "library/util/textfiles.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "library/util/problemreports.h"
#include "library/util/prompts.h"
#include "runtime/core/numtext.h"
#include "runtime/core/thread.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"

namespace util {
namespace {

// How long an append waits for another writer's append byte. A writer holds
// it for one write of a line or a report: microseconds on a local disk, a few
// round trips on a network folder, longer only on a machine too busy to run
// it. A copy stopped while holding it (a debugger, a machine gone from the
// network before the server drops its locks) must not hang this one or its
// close: past the wait the append fails as a locked file's does (33), and
// the caller's prompt or next name follows.
constexpr int kAppendLockWaitMs = 2000;

int CodeOf(int errnoValue) {
  return errnoValue == rt::os::File::kNotRegular ? rt::os::winerr::kAccessDenied
                                                 : rt::os::ErrorFromErrno(errnoValue);
}

// Why the append byte was not had: another writer held it through the wait
// (33), or the system refused it (ENOLCK: 167).
int LockFailureCode(int errnoValue) {
  return errnoValue == EAGAIN ? rt::os::winerr::kLockViolation : CodeOf(errnoValue);
}

bool Failed(int code) {
  rt::os::SetLastError(code);
  return false;
}

// The file open for appending: the existing one, else one made now. Never
// emptied: another writer may have made it, and appended, since it was missing.
// A symbolic link at the name is refused by the open itself (ELOOP), so that
// no look comes before it that a link put there meanwhile would pass: in a
// folder shared with other users, a link there could name any file of the
// user running this copy. Making the file never follows one (O_EXCL), so a
// dangling link's target is not made either.
rt::os::File OpenForAppend(std::string_view name) {
  const std::string path = rt::os::ResolvePath(name);
  constexpr bool kFollowLink = false;
  rt::os::File file = rt::os::File::Open(path, true, kFollowLink);
  if (file.valid() || file.error() != ENOENT) return file;
  rt::os::File made = rt::os::File::Create(path);
  return made.valid() || made.error() != EEXIST ? std::move(made) : rt::os::File::Open(path, true, kFollowLink);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

bool AppendToFile(std::string_view name, std::string_view bytes) {
  rt::os::File file = OpenForAppend(name);
  if (!file.valid()) return Failed(CodeOf(file.error()));
  if (!rt::os::TakeShareLocks(file.descriptor(), rt::os::kOpenWrite | rt::os::kShareDenyNone)) {
    return Failed(rt::os::winerr::kSharingViolation);
  }
  // Held from finding the end until the bytes are written or taken back, so
  // that no other copy or thread writes at the same end meanwhile. Never
  // appended without it: a lock the system refuses fails the append.
  if (!file.lockWithin(rt::os::kTextAppendLock, 1, rt::os::LockKind::Write, kAppendLockWaitMs)) {
    return Failed(LockFailureCode(file.error()));
  }
  int64_t end = file.size();
  bool written = end >= 0 && file.writeAtOrRestore(bytes.data(), bytes.size(), end);
  file.unlock(rt::os::kTextAppendLock, 1);
  if (!written) return Failed(CodeOf(file.error()));
  rt::os::SetLastError(0);
  return true;
}

bool IsTableFile(std::string_view name) {
  std::string lower = Lower(name);
  for (std::string_view ext : {".dbf", ".dbt", ".ntx"}) {
    if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) return true;
  }
  return false;
}

std::string SymbolicLinkLine(std::string_view path) {
  return std::string(path.substr(path.find_last_of("/\\") + 1)) +
         " is a symbolic link: the program writes no file through one.";
}

}  // namespace util

namespace {

constexpr int kSilentRetries = 50;
constexpr int kSilentRetryHundredths = 2;

// 1 while no abort's problem report is being written: a report that fails
// and is aborted starts no further report.
std::mutex gReportMutex;
int gCtr = 1;

void ReportAbort(const std::string& cMsg) {
  {
    std::lock_guard lock(gReportMutex);
    if (gCtr++ != 1) return;
  }
  MyErrMsg(rt::Value(cMsg));
  std::lock_guard lock(gReportMutex);
  gCtr = 1;
}

// The name the user enters, or cFile when none or a folder.
std::string AskNewName(const std::string& cFile) {
  std::string name = util::CurrentPrompts().getName("Enter file name:");
  size_t first = name.find_first_not_of(' ');
  name = first == std::string::npos ? "" : name.substr(first, name.find_last_not_of(' ') - first + 1);
  return name.empty() || name.back() == '\\' || name.back() == '/' ? cFile : name;
}

// Before writing a file anew: true when it may be replaced.
bool MayReplace(const std::string& cFile) {
  if (!rt::File(cFile)) return true;
  if (util::IsTableFile(cFile)) {
    util::Notify({"Aborted csv write", cFile, "It is one of the program's tables."});
    return false;
  }
  // The write refuses a link, and its box says so: asking first would offer
  // a replacement that is never made.
  if (rt::os::KindAt(cFile) == rt::os::EntryKind::kLink) return true;
  if (util::CurrentPrompts().yesNo("The file " + cFile + " exists. Replace it?")) return true;
  util::Notify({"Aborted csv write", cFile});
  return false;
}

bool WriteOnce(const std::string& cFile, const std::string& text, bool anew) {
  return anew ? rt::os::WriteFileAtomic(cFile, text) : util::AppendToFile(cFile, text);
}

// What the box of a failed write tells: the code and the name, and, for a
// symbolic link at the name, that the program writes through none.
std::vector<std::string> FailureLines(int code, const std::string& cFile) {
  std::vector<std::string> lines = {"Error " + std::to_string(code) +
                                    (code == rt::os::winerr::kDiskFull ? " writing " : " opening ") + cFile};
  if (code == rt::os::winerr::kStoppedOnSymlink) lines.push_back(util::SymbolicLinkLine(cFile));
  return lines;
}

// The box's lines as the problem report's one line, two blanks between them.
std::string OneLine(const std::vector<std::string>& lines) {
  std::string line;
  for (const std::string& part : lines) line += (line.empty() ? "" : "  ") + part;
  return line;
}

}  // namespace

bool MyFileAppend(std::string& cFile, std::string_view cText, const rt::Value& lCrAtEnd, const rt::Value& cNew,
                  const rt::Value& lNoNew) {
  std::string text(cText);
  if (lCrAtEnd.logicalOr(true) && !(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)) {
    text += "\r\n";
  }
  bool anew = cNew.isText() && cNew.text().rfind("new", 0) == 0;
  if (anew && !MayReplace(cFile)) return false;
  bool silent = lNoNew.logicalOr(false);
  for (int tries = 0;;) {
    if (WriteOnce(cFile, text, anew)) return true;
    int code = rt::FError();
    // A lock held through a whole wait has outlasted the silent retries already.
    if (silent && tries < kSilentRetries && code != rt::os::winerr::kLockViolation) {
      ++tries;
      rt::Sleep(kSilentRetryHundredths);
      continue;
    }
    silent = false;
    const std::vector<std::string> told = FailureLines(code, cFile);
    int choice = util::Notify(told, {"Close any other program using the file and try again",
                                     "Change file name/location and try again", "Abort file write"});
    // Cancelled (0: Esc, the box's close, the program's end) is the abort.
    if (choice != 1 && choice != 2) {
      ReportAbort(OneLine(told));
      return false;
    }
    if (choice == 2) {
      std::string chosen = AskNewName(cFile);
      // Another name is written anew only after the same question.
      if (chosen != cFile && anew && !MayReplace(chosen)) return false;
      cFile = chosen;
    }
  }
}

bool MyFileStart(std::string& cFile, std::string_view cText, const rt::Value& lCrAtEnd) {
  return MyFileAppend(cFile, cText, lCrAtEnd, rt::Value("new"));
}

int MyFErase(std::string& cFile, const rt::Value& lIgnore) {
  for (;;) {
    if (rt::FErase(cFile) == 0) return 0;
    int code = rt::FError();
    std::string cMsg = "Error Erasing file:" + cFile + ": " + rt::Str(rt::Number{double(code), 0});
    MyErrMsg(rt::Value(cMsg));
    std::vector<std::string> lines = {cMsg, "Try closing other programs that may be using it."};
    if (!lIgnore.logicalOr(false)) {
      if (util::Notify(lines, {"Retry", "Abort"}) != 1) return -1;
      continue;
    }
    int choice = util::Notify(lines, {"I've Closed it - Retry", "Carry on and let me choose another file", "Abort"});
    if (choice == 2) {
      cFile = AskNewName(cFile);
      if (!rt::File(cFile)) return 0;
    } else if (choice != 1) {
      return -1;
    }
  }
}
