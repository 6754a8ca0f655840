#include "client/disowneddatafile.h"

#include <algorithm>

#include "client/recordfile.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/os/file.h"
#include "runtime/os/files.h"

namespace client {
namespace {

std::string MarkOf(const std::string& dataFile) { return dataFile + ".not-to-send"; }

std::string Failure(const std::string& what, const std::string& mark) {
  return what + " " + mark + " (error " + std::to_string(rt::FError()) + ")";
}

// The line that says why what the mark keeps is not shown.
std::string UnreadMark(const std::string& mark, const std::string& why) {
  return "Its mark " + mark.substr(mark.find_last_of("/\\") + 1) + " cannot be read: " + why + ".";
}

// Reads the mark, a plain file, into `text`: opened without waiting, a link
// not followed, so that a pipe put there since it was looked at is refused,
// never waited on. Why it cannot be read; "" when it was.
std::string ReadMark(const std::string& mark, std::string& text) {
  const rt::os::File file = rt::os::File::Open(rt::os::ResolvePath(mark), false, false);
  if (file.error() == rt::os::File::kNotRegular) return "it is not a file";
  if (!file.valid()) return "it cannot be opened (error " + std::to_string(file.error()) + ")";
  const int64_t size = file.size();
  text.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  return size >= 0 && file.readAt(text.data(), text.size(), 0) ? "" : "its bytes cannot be read";
}

}  // namespace

std::string EntryKindName(rt::os::EntryKind kind) {
  switch (kind) {
    case rt::os::EntryKind::kFolder:
      return "a folder";
    case rt::os::EntryKind::kLink:
      return "a symbolic link";
    case rt::os::EntryKind::kPipe:
      return "a named pipe";
    case rt::os::EntryKind::kSocket:
      return "a socket";
    case rt::os::EntryKind::kDevice:
      return "a device";
    case rt::os::EntryKind::kNothing:
    case rt::os::EntryKind::kFile:
      break;
  }
  return "a file";
}

std::string MarkNotToSend(const std::string& dataFile, const std::vector<std::string>& told) {
  std::string text = "Create File refused to make it again on " + LongDate(rt::Date::today()) + " at " + rt::Time() +
                     ":\r\n";
  for (const std::string& line : told) text += line + "\r\n";
  const std::string mark = MarkOf(dataFile);
  if (rt::MemoWrit(mark, text)) return "";
  // A symbolic link there is never written through, yet it marks the file
  // all the same (NotToSendBecause): eMail File(s) is told.
  if (rt::os::KindAt(mark) == rt::os::EntryKind::kLink) return "";
  return Failure("Could not write", mark);
}

std::string ClearNotToSend(const std::string& dataFile) {
  const std::string mark = MarkOf(dataFile);
  // Not there is as good as removed: another copy making the same file may
  // have taken it first.
  if (rt::FErase(mark) == 0 || rt::FError() == rt::os::winerr::kFileNotFound) return "";
  return Failure("Could not remove", mark);
}

std::optional<std::vector<std::string>> NotToSendBecause(const std::string& dataFile) {
  const std::string mark = MarkOf(dataFile);
  const rt::os::EntryKind kind = rt::os::KindAt(mark);
  if (kind == rt::os::EntryKind::kNothing) return std::nullopt;
  // Whatever stands at the mark's name marks the file; only a plain file is read.
  std::string text;
  const std::string unread =
      kind == rt::os::EntryKind::kFile ? ReadMark(mark, text) : "it is " + EntryKindName(kind) + ", not a file";
  if (!unread.empty()) return std::vector<std::string>{UnreadMark(mark, unread)};
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 2) {
    end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  if (lines.empty()) lines.push_back("Create File refused to make it again.");
  return lines;
}

}  // namespace client
