#include "client/disowneddatafile.h"

#include "client/recordfile.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/os/files.h"

namespace client {
namespace {

std::string MarkOf(const std::string& dataFile) { return dataFile + ".not-to-send"; }

std::string Failure(const std::string& what, const std::string& mark) {
  return what + " " + mark + " (error " + std::to_string(rt::FError()) + ")";
}

}  // namespace

std::string MarkNotToSend(const std::string& dataFile, const std::vector<std::string>& told) {
  std::string text = "Create File refused to make it again on " + LongDate(rt::Date::today()) + " at " + rt::Time() +
                     ":\r\n";
  for (const std::string& line : told) text += line + "\r\n";
  const std::string mark = MarkOf(dataFile);
  return rt::MemoWrit(mark, text) ? "" : Failure("Could not write", mark);
}

std::string ClearNotToSend(const std::string& dataFile) {
  const std::string mark = MarkOf(dataFile);
  return !rt::File(mark) || rt::FErase(mark) == 0 ? "" : Failure("Could not remove", mark);
}

std::optional<std::vector<std::string>> NotToSendBecause(const std::string& dataFile) {
  const std::string mark = MarkOf(dataFile);
  if (!rt::File(mark)) return std::nullopt;
  // A mark that cannot be read still marks the file.
  const std::string text = rt::MemoRead(mark);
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
