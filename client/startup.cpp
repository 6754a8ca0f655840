#include "client/startup.h"

#include "library/data/procedures.h"
#include "runtime/core/procedures.h"

namespace client {
namespace {

// Names library code starts in threads of their own.
constexpr std::array<std::string_view, 1> kLibraryThreadProcedures = {"kpTTlaunch"};

}  // namespace

void RegisterProgramProcedures() {
  // Library modules first, then the client's, each through its own
  // Register<Module>Procedures().
  RegisterDataProcedures();
}

std::vector<std::string_view> ProceduresStartedByName() {
  std::vector<std::string_view> names(kStartProcedures.begin(), kStartProcedures.end());
  names.insert(names.end(), kLibraryThreadProcedures.begin(), kLibraryThreadProcedures.end());
  return names;
}

void RunStartProcedures() {
  for (std::string_view name : kStartProcedures) {
    if (const rt::Procedure* procedure = rt::FindProcedure(name)) {
      rt::ValueList args;
      (*procedure)(args);
    }
  }
}

}  // namespace client
