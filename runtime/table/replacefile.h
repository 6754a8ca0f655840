#pragma once
// Whole-file replacement for tables, memos and indexes.

#include <string>
#include <string_view>

namespace rt::table {

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and
// renames it over `path`, so that a crash leaves either the old file or the
// new one. `what` names the file in messages ("Table"). Throws TableFault
// (gen::kCreate, or `writeCode` when writing fails) and leaves `path` as it was.
void ReplaceFile(const std::string& path, std::string_view bytes, const std::string& what, int writeCode);

}  // namespace rt::table
