#pragma once
// Whole-file replacement for tables, memos and indexes.

#include <string>
#include <string_view>

namespace rt::table {

// Replaces the file at native `path` with `bytes` through os::ReplaceWholeFile,
// so that a crash leaves either the old file or the new one. `what` names the
// file in messages ("Table"). Throws TableFault (gen::kCreate, or `writeCode`
// when writing fails, with the Windows-style OS code: 112 for a full disk) and
// leaves `path` as it was.
void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode);

}  // namespace rt::table
