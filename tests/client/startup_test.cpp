// Every procedure the program starts by name is registered at start.

#include "client/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "runtime/core/procedures.h"

namespace client {
namespace {

// Procedures the program starts by name whose modules are not written yet.
// Whoever writes one registers it and takes its name off this list: the test
// fails both for a name missing from the registry and for a name listed here
// that is registered by now.
const std::set<std::string> kNotWrittenYet = {"kpTTlaunch"};

TEST(Startup, EveryProcedureTheProgramStartsByNameIsRegistered) {
  RegisterProgramProcedures();
  for (std::string_view name : ProceduresStartedByName()) {
    const bool registered = rt::IsProcedure(name);
    if (kNotWrittenYet.contains(std::string(name)))
      EXPECT_FALSE(registered) << name << " is registered now: take it off kNotWrittenYet";
    else
      EXPECT_TRUE(registered) << name << " is started by name but no module registers it";
  }
}

TEST(Startup, TheStartProceduresRunInOrderAndOneNotWrittenIsLeftOut) {
  std::string ran;
  rt::RegisterProcedure("ErrorSys", [&ran](rt::ValueList&) { ran += "E"; return rt::Value(); });
  rt::RegisterProcedure("main", [&ran](rt::ValueList&) { ran += "M"; return rt::Value(); });
  RunStartProcedures();
  EXPECT_EQ(ran, "EM");
}

}  // namespace
}  // namespace client
