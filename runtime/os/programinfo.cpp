/*
 * Supplies the texts that name the runtime and the machine; the version parts are fixed constants,
 * while the system text is put together on each call from uname and the first os-release file that
 * gives a name.
 */
#include "runtime/os/programinfo.h"

#include <sys/utsname.h>

#include <fstream>

#include "runtime/os/settings.h"

namespace rt {
namespace {

// PRETTY_NAME of os-release, without its quotes; "" when there is none.
std::string distributionName() {
  for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
    std::string name = os::ReadSettingsFile(path)["PRETTY_NAME"];
    // A lone quote is both front and back; without the size check its length would wrap around in
    // 1 - 2.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    if (!name.empty()) return name;
  }
  return {};
}

}  // namespace

int AppType() { return kAppTypeGui; }

namespace os {

std::string RuntimeVersion() { return VARNHOLT_VERSION; }

std::string RuntimeBuild() { return VARNHOLT_BUILD; }

std::string RuntimeVersionText() { return "Varnholt runtime " + RuntimeVersion(); }

std::string OperatingSystemText() {
  struct utsname names {};
  std::string text = uname(&names) == 0 ? std::string(names.sysname) + " " + names.release : "Linux";
  std::string distribution = distributionName();
  return distribution.empty() ? text : text + " (" + distribution + ")";
}

}  // namespace os
}  // namespace rt
