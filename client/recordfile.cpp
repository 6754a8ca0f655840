/*
 * Turns records of values into comma-joined text and puts it on disk while keeping an earlier file
 * of the same name. MakeEDTFile drives it: SaveFileName moves the old file to a backup,
 * RecordFileText builds the bytes, and an atomic write puts them in place. The functions that
 * change the disk answer with a message for the user, where an empty string means success.
 */
#include "client/recordfile.h"

#include <algorithm>
#include <cstdio>

#include "library/util/textfiles.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"

namespace client {

namespace {

constexpr int kLastBackup = 99;

std::string FolderlessName(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string LongDate(rt::Date dDate) {
  if (dDate.isEmpty()) return "";
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", dDate.day(), dDate.month(), dDate.year());
  return text;
}

std::string RecordFieldText(const rt::Value& value) {
  switch (value.type()) {
    case rt::Value::Type::Text:
      return value.text();
    case rt::Value::Type::Date:
      return LongDate(value.date());
    case rt::Value::Type::Number:
      return rt::NumText(value.numberParts());
    case rt::Value::Type::Logical:
      return value.logical() ? "Y" : "N";
    default:
      return "";
  }
}

std::string ControlsAsBlanks(std::string text) {
  std::replace_if(text.begin(), text.end(), rt::IsControlByte, ' ');
  return text;
}

std::string CleanRecordField(std::string text) {
  std::string clean;
  clean.reserve(text.size());
  // Control characters become blanks before the trim below, so a line break at the end goes too:
  // Smith, "Jo" followed by CR LF comes out as Smith 'Jo'.
  for (char c : ControlsAsBlanks(std::move(text))) {
    if (c == ',') continue;
    clean += c == '"' ? '\'' : c;
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

std::string RecordFileText(const RecordList& records) {
  std::string text;
  for (const auto& record : records) {
    for (size_t i = 0; i < record.size(); ++i) {
      // Written by position, even beside an empty field, so that the fields after it keep their
      // column.
      if (i > 0) text += ',';
      text += CleanRecordField(RecordFieldText(record[i]));
    }
    text += "\r\n";
  }
  return text;
}

std::string BackupName(std::string_view path, int n) {
  // The first dot of the file's own name: a dot in a folder name (a hidden
  // or dotted folder) must not move the backup out of the file's folder.
  const auto nameStart = path.find_last_of("/\\");
  const auto dot = path.find('.', nameStart == std::string_view::npos ? 0 : nameStart + 1);
  char counter[4];
  std::snprintf(counter, sizeof counter, "%02d", n);
  // F1234567.ERG with n = 1 gives F1234567.E01. Names that differ only after the first letter of
  // the extension share one series of backups.
  return std::string(path.substr(0, dot)) + "." + std::string(path.substr(dot + 1, 1)) + counter;
}

std::string SaveFileName(std::string_view path) {
  if (!rt::File(path)) return "";
  for (int n = 1; n <= kLastBackup; ++n) {
    const std::string backup = BackupName(path, n);
    // The first gap is filled, so once a backup has been deleted a higher number need not mean a
    // newer file.
    if (rt::File(backup)) continue;
    if (rt::FRename(path, backup) == 0) return "";
    // A failed rename ends the search; the higher numbers are not tried.
    return "Could not keep " + FolderlessName(path) + " as " + FolderlessName(backup) +
           " (error " + std::to_string(rt::FError()) + ").";
  }
  return "All backup names of " + FolderlessName(path) + " (to " +
         FolderlessName(BackupName(path, kLastBackup)) +
         ") are taken. Move or delete old backups and try again.";
}

std::string MakeEDTFile(std::string_view path, const RecordList& records) {
  // The old file must be moved before the write, which would otherwise replace it. If the write
  // then fails, the earlier file is found only under its backup name.
  if (auto kept = SaveFileName(path); !kept.empty()) return kept;
  if (rt::os::WriteFileAtomic(path, RecordFileText(records))) return "";
  return WriteFailure(path);
}

std::string WriteFailure(std::string_view path) {
  // Read before anything else, as a later file operation may change the last error.
  const int code = rt::FError();
  std::string message = "Could not write " + FolderlessName(path) + " (error " + std::to_string(code) + ").";
  if (code == rt::os::winerr::kStoppedOnSymlink) message += " " + util::SymbolicLinkLine(path);
  return message;
}

}  // namespace client
