#include "library/util/paths.h"

#include <mutex>

#include "runtime/os/files.h"

std::string MySystemPath(const rt::Value& cPath) {
  static std::mutex mutex;
  static std::string sysPath;
  std::lock_guard lock(mutex);
  if (cPath.isText() && !cPath.text().empty()) {
    sysPath = cPath.text();
  } else if (sysPath.empty()) {
    sysPath = MyFullPath();
  }
  return sysPath;
}

std::string MyFullPath() {
  std::string folder = rt::CurDir();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

std::string MyDir() { return ""; }

std::string MemExt() { return ".QVF"; }
