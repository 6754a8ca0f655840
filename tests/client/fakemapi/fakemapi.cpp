// A stand-in for the mail library that records the program's calls, for
// tests of how the program drives it. Each call appends its entry point's
// name and a line end to the file named by VH_FAKE_MAPI_CALLS. QmxMapiInit
// answers the code in VH_FAKE_MAPI_INIT (default 0); the library counts as
// initialised or logged on once an Init or Logon has answered 0.

#include <cstdlib>
#include <fstream>
#include <string>

#include "runtime/os/winapi/pluginabi.h"

namespace {

bool gInitialised = false;
bool gLoggedOn = false;

void Record(const char* entry) {
  if (const char* file = std::getenv("VH_FAKE_MAPI_CALLS")) std::ofstream(file, std::ios::app) << entry << "\n";
}

}  // namespace

extern "C" {

VH_EXPORT extern const int32_t vh_plugin_abi;
const int32_t vh_plugin_abi = VH_PLUGIN_ABI_VERSION;

VH_EXPORT int32_t vh_entry_QmxMapiIsInit(vh_arg*, int32_t) {
  Record("QmxMapiIsInit");
  return gInitialised ? 1 : 0;
}
VH_EXPORT int32_t vh_entry_QmxMapiInit(vh_arg*, int32_t) {
  Record("QmxMapiInit");
  const char* code = std::getenv("VH_FAKE_MAPI_INIT");
  const int32_t answer = code ? std::atoi(code) : 0;
  gInitialised = answer == 0;
  return answer;
}
VH_EXPORT int32_t vh_entry_QmxMapiIsLoggedOn(vh_arg*, int32_t) {
  Record("QmxMapiIsLoggedOn");
  return gLoggedOn ? 1 : 0;
}
VH_EXPORT int32_t vh_entry_QmxMapiLogon(vh_arg*, int32_t) {
  Record("QmxMapiLogon");
  gLoggedOn = true;
  return 0;
}
VH_EXPORT int32_t vh_entry_QmxMapiSendMail(vh_arg*, int32_t) {
  Record("QmxMapiSendMail");
  return 0;
}

}  // extern "C"
