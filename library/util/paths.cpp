/*
 * Holds two folder settings, each behind its own mutex: the report folder, fixed at first use
 * unless one is given, and the local working folder, set only once its marker table is found.
 */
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

namespace {

std::mutex gDirMutex;
std::string gMyDir;  // the local working folder, "" while none

}  // namespace

void MySetSysPath() { MySystemPath(); }

std::string MyDir() {
  std::lock_guard lock(gDirMutex);
  return gMyDir;
}

bool MyDir(const std::string& dir) {
  const std::string marker = dir + "vornlog.dbf";
  // The result of the copy is not looked at; the second check decides, so a failed copy leaves
  // gMyDir as it was.
  if (!rt::File(marker)) rt::CopyFile("vornlog.dbf", marker);
  if (!rt::File(marker)) return false;
  std::lock_guard lock(gDirMutex);
  gMyDir = dir;
  return true;
}

std::string MemExt() { return ".QVF"; }
