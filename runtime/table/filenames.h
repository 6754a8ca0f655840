#pragma once
// Table and index file names: default extensions and default aliases.

#include <string>
#include <string_view>

namespace rt::table {

// `name` with `extension` (".dbf") appended when its last component has none.
std::string WithDefaultExtension(std::string_view name, std::string_view extension);
// The last component of `path` without its extension, upper case ("data/Stocks.dbf" -> "STOCKS").
std::string BaseAlias(std::string_view path);
// The native `path` (UTF-8, as opened) with its extension replaced by
// `extension`; when no such file exists, the one entry of its folder whose
// name matches without regard to case ("CUST.DBT" beside "CUST.DBF").
std::string SiblingPath(const std::string& path, std::string_view extension);

}  // namespace rt::table
