/*
 * Gathers the possible data folders, picks one by precedence, and makes or enters it.
 * ChooseDataFolder works on the sources handed to it, though it looks at the disk when the home
 * folder is in question. Failures come back as text, with an empty string for success.
 */
#include "app/datafolder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "runtime/os/files.h"
#include "runtime/os/settings.h"

namespace app {
namespace {

namespace fs = std::filesystem;

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code error;
  // Compares the folders on disk, not their spelling, so a symbolic link to home counts as home.
  // An error, such as a missing path, gives false.
  return fs::equivalent(a, b, error);
}

// Whether the folder already holds the client table, in any case of its name.
bool HoldsTables(const std::string& folder) {
  std::error_code error;
  return fs::is_regular_file(rt::os::ResolvePath(folder + "/CLIENTS.dbf"), error);
}

}  // namespace

std::optional<std::string> ChooseDataFolder(const DataFolderSources& sources) {
  if (!sources.option.empty()) return sources.option;
  if (!sources.setting.empty()) return sources.setting;
  if (!sources.home.empty() && SameFolder(sources.current, sources.home) && !HoldsTables(sources.home))
    return std::nullopt;
  return sources.current;
}

DataFolderSources CurrentDataFolderSources(const std::string& option) {
  std::error_code error;
  const char* home = std::getenv("HOME");
  return {option, rt::os::Setting("varnholt.conf", kDataFolderSetting), fs::current_path(error).string(),
          home ? home : ""};
}

std::string EnterFolder(const std::string& folder) {
  return ::chdir(folder.c_str()) == 0 ? std::string() : std::string(std::strerror(errno));
}

std::string OfferedDataFolder(const std::string& documents) { return (fs::path(documents) / "Varnholt").string(); }

std::string MakeFolder(const std::string& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  // Tests the error code because create_directories also returns false when the folder already
  // exists.
  return error ? error.message() : std::string();
}

}  // namespace app
