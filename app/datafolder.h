#pragma once
// Where the tables are kept, chosen before the program starts: the folder
// --data names, else data_folder of varnholt.conf, else the current folder.
// The home folder itself is never taken on its own: a start there (what a
// desktop menu does) without either, when home holds no CLIENTS.dbf yet,
// asks for a folder instead. Paths are native (UTF-8).

#include <optional>
#include <string>

namespace app {

// The setting of varnholt.conf that names the data folder.
inline constexpr char kDataFolderSetting[] = "data_folder";

struct DataFolderSources {
  std::string option;   // --data; "" when not given
  std::string setting;  // data_folder of varnholt.conf; "" when not set
  std::string current;  // the current folder
  std::string home;     // the user's home folder
};

// The folder to use; nullopt when the user must be asked for one.
std::optional<std::string> ChooseDataFolder(const DataFolderSources& sources);

// The sources as this process finds them, with `option` from the command line.
DataFolderSources CurrentDataFolderSources(const std::string& option);

// Makes `folder` the current folder, which the program keeps its tables in.
// "" on success, else the system's reason.
std::string EnterFolder(const std::string& folder);

// The folder offered to a first start from the home folder: Varnholt in
// `documents`.
std::string OfferedDataFolder(const std::string& documents);

// Makes `folder` (and the folders above it) when missing. "" on success,
// else the reason.
std::string MakeFolder(const std::string& folder);

}  // namespace app
