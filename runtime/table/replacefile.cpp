/*
 * Puts new contents in place of a whole file and turns a step that failed into a TableFault. Both
 * replacement functions end in FailReplace, which picks the error code by the step. The locked one
 * writes a temporary file, opens and locks it, and only then commits it to the final name. Syncs
 * that the thread's batch holds back are settled apart, by CommitDeferredSyncs.
 */
#include "runtime/table/replacefile.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "runtime/os/filereplacer.h"
#include "runtime/table/tablefault.h"

namespace rt::table {

namespace {

[[noreturn]] void FailReplace(const os::ReplaceFailure& failure, const std::string& path, const std::string& what,
                              int writeCode) {
  const std::string why = std::string(": ") + std::strerror(failure.errnoValue);
  // A failed creation is always kCreate; writeCode stands for the other steps alone.
  if (failure.step == os::ReplaceFailure::Step::kCreate) {
    Fail(gen::kCreate, what + " cannot be created" + why, path, failure.errnoValue);
  }
  Fail(writeCode, what + " cannot be written" + why, path, failure.errnoValue);
}

}  // namespace

void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode) {
  os::ReplaceFailure failure = os::ReplaceWholeFile(path, bytes);
  if (failure) FailReplace(failure, path, what, writeCode);
}

os::File ReplaceFileLocked(const std::string& path, std::string_view bytes, const std::string& what, int writeCode,
                           const std::function<bool(os::File&)>& lock) {
  os::FileReplacer replacer(path);
  os::File fresh;
  if (replacer.write(bytes)) {
    fresh = os::File::Open(replacer.temporaryPath(), true);
    if (!fresh.valid()) FailOpen(what, replacer.temporaryPath(), fresh.error());
    if (!lock(fresh)) Fail(writeCode, what + " cannot be locked", path, EBUSY);
    replacer.commit();
  }
  // A failed write skips the block above and a failed commit falls out of it, so this one check
  // serves both.
  if (replacer.failure()) FailReplace(replacer.failure(), path, what, writeCode);
  return fresh;
}

namespace {

// What the file at `path` is, for a message: by its extension, as the engine names them.
std::string KindOf(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // Lower case first, so that CUSTOMER.DBF is a "Table" as customer.dbf is.
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".dbf") return "Table";
  if (extension == ".dbt") return "Memo file";
  if (extension == ".ntx") return "Index";
  return std::filesystem::is_directory(path) ? "Folder" : "File";
}

}  // namespace

void CommitDeferredSyncs() {
  os::SyncBatch* batch = os::SyncBatch::Open();
  if (!batch) return;
  std::string path;
  const os::ReplaceFailure failure = batch->commit(&path);
  if (failure) Fail(gen::kWrite, KindOf(path) + " cannot be written to the disk", path, failure.errnoValue);
}

}  // namespace rt::table
