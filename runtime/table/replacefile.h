#pragma once
// Whole-file replacement for tables, memos and indexes.

#include <functional>
#include <string>
#include <string_view>

#include "runtime/os/file.h"

namespace rt::table {

// Replaces the file at native `path` with `bytes` through os::ReplaceWholeFile,
// so that a crash leaves either the old file or the new one. `what` names the
// file in messages ("Table"). Throws TableFault (gen::kCreate, or `writeCode`
// when writing fails, with the OS code every other failure of the engine
// gives: 112 for a full disk) and leaves `path` as it was.
void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode);
// The same, and the new file is opened and handed to `lock` before it takes
// the name, so that no other copy can open it in between; returned open.
os::File ReplaceFileLocked(const std::string& path, std::string_view bytes, const std::string& what, int writeCode,
                           const std::function<bool(os::File&)>& lock);

// Syncs what the thread's open os::SyncBatch holds back, if one is open: the
// commit of the tables. Throws TableFault (gen::kWrite) naming the first file
// or folder that could not be synced.
void CommitDeferredSyncs();

}  // namespace rt::table
