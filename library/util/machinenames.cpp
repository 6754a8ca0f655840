#include "library/util/machinenames.h"

#include "library/util/registry.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/error.h"
#include "runtime/os/winapi/machine.h"

namespace {

constexpr long long kLocalMachine = 2147483650LL;  // HKEY_LOCAL_MACHINE
constexpr const char* kComputerNameKey = "System\\CurrentControlSet\\Control\\ComputerName\\ComputerName";

// The computer name from the registry; "" when any runtime error breaks the
// read, which runs while an error may be being reported already.
std::string ReadComputerName() {
  std::string name;
  rt::Sequence(
      [&] {
        rt::ErrorBlock(rt::Value(rt::NewBlock([](rt::ValueList&) -> rt::Value { rt::Break(); })));
        name = QueryRegistry(rt::Value(double(kLocalMachine)), kComputerNameKey, "ComputerName");
      },
      [&](const rt::Value&) { name.clear(); });
  return name;
}

}  // namespace

std::string NetName() {
  // Read at every call: the stand-in's read is cheap, and a host name fixed
  // for a test must not outlive it.
  const std::string name = ReadComputerName();
  return name.empty() ? "Unknown" : name;
}

std::string UserName() {
  std::string name = rt::os::LoginName();
  return name.empty() ? "Not Defined" : name;
}
