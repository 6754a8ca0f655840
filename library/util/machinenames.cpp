#include "library/util/machinenames.h"

#include "runtime/os/winapi/machine.h"

std::string NetName() {
  std::string name = rt::os::HostName();
  return name.empty() ? "Unknown" : name;
}

std::string UserName() {
  std::string name = rt::os::LoginName();
  return name.empty() ? "Not Defined" : name;
}
