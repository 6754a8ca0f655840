// A stand-in for the mail library that records the program's calls, for
// tests of how the program drives it. Each call appends its entry point's
// name and a line end to the file named by VH_FAKE_MAPI_CALLS. QmxMapiInit,
// QmxMapiLogon and QmxMapiSendMail answer the codes in VH_FAKE_MAPI_INIT,
// VH_FAKE_MAPI_LOGON and VH_FAKE_MAPI_SEND (default 0), and say nothing more
// of a failure; the library counts as initialised or logged on once an Init
// or Logon has answered 0.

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

// The code the environment variable `name` sets; 0 without it.
int32_t Answer(const char* name) {
  const char* code = std::getenv(name);
  return code ? std::atoi(code) : 0;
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
  const int32_t answer = Answer("VH_FAKE_MAPI_INIT");
  gInitialised = answer == 0;
  return answer;
}
VH_EXPORT int32_t vh_entry_QmxMapiIsLoggedOn(vh_arg*, int32_t) {
  Record("QmxMapiIsLoggedOn");
  return gLoggedOn ? 1 : 0;
}
VH_EXPORT int32_t vh_entry_QmxMapiLogon(vh_arg*, int32_t) {
  Record("QmxMapiLogon");
  const int32_t answer = Answer("VH_FAKE_MAPI_LOGON");
  gLoggedOn = answer == 0;
  return answer;
}
VH_EXPORT int32_t vh_entry_QmxMapiSendMail(vh_arg*, int32_t) {
  Record("QmxMapiSendMail");
  return Answer("VH_FAKE_MAPI_SEND");
}

}  // extern "C"
