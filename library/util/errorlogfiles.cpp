#include "library/util/errorlogfiles.h"

#include <cstdio>

#include "library/util/textfiles.h"
#include "runtime/os/errorcodes.h"
#include "runtime/os/files.h"

namespace util {
namespace {

constexpr int kLastExtension = 999;

std::string Extension(int attempt) {
  if (attempt == 0) return "PRN";
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", attempt);
  return digits;
}

}  // namespace

std::string AppendToErrorLog(const std::string& folder, std::string_view entry) {
  for (int attempt = 0; attempt <= kLastExtension; ++attempt) {
    std::string name = "Varnholt." + Extension(attempt);
    if (AppendToFile(folder + name, entry)) return name;
    // A folder that refuses locks refuses them for every name. A name that
    // another writer holds a moment was waited for (AppendToFile), not passed over.
    if (rt::FError() == rt::os::winerr::kLockFailed) break;
  }
  return "";
}

}  // namespace util
