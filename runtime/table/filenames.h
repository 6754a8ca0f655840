#pragma once
// Table and index file names: default extensions and case-insensitive lookup
// of the last path component, so "Stocks" finds "STOCKS.DBF".

#include <string>
#include <string_view>

namespace rt::table {

// `name` with `extension` (".dbf") appended when its last component has none.
std::string WithDefaultExtension(std::string_view name, std::string_view extension);
// The existing file whose name matches `path` without regard to case, or
// `path` itself when none does.
std::string ResolveCase(const std::string& path);
// The last component of `path` without its extension, upper case ("data/Stocks.dbf" -> "STOCKS").
std::string BaseAlias(std::string_view path);

}  // namespace rt::table
