/*
 * Enters procedures into the runtime's registry by name, then looks the start procedures up there
 * and runs them one after another. RegisterProgramProcedures has to return before
 * RunStartProcedures is called, because a name the registry does not hold is passed over without a
 * message. ProceduresStartedByName only gathers names; it neither registers nor starts anything.
 */
#include "client/startup.h"

#include "client/acereport.h"
#include "client/clientwindow.h"
#include "client/fishserveimport.h"
#include "client/mailsending.h"
#include "client/mainmenu.h"
#include "client/mainwindow.h"
#include "client/makefiles.h"
#include "client/resources.h"
#include "client/spreadsheetimport.h"
#include "client/stockwindow.h"
#include "client/vornimport.h"
#include "library/data/procedures.h"
#include "library/popups/procedures.h"
#include "runtime/core/procedures.h"
#include "runtime/os/places.h"

namespace client {
namespace {

// Names library code starts in threads of their own.
constexpr std::array<std::string_view, 1> kLibraryThreadProcedures = {"kpTTlaunch"};
// Names the client starts in threads of their own.
constexpr std::array<std::string_view, 1> kClientThreadProcedures = {"VHrpt"};

// Wraps the client's own start functions in the one signature the registry takes. AppSys returns
// nothing, so its wrapper hands back an empty Value.
void RegisterClientProcedures() {
  rt::RegisterProcedure("dbeSys", [](rt::ValueList&) { return rt::Value(dbeSys()); });
  rt::RegisterProcedure("AppSys", [](rt::ValueList&) {
    AppSys();
    return rt::Value();
  });
  rt::RegisterProcedure("main", [](rt::ValueList&) { return rt::Value(MainProcedure()); });
}

}  // namespace

void RegisterProgramProcedures() {
  // Library modules first, then the client's, each through its own
  // Register<Module>Procedures().
  RegisterDataProcedures();
  RegisterPopupProcedures();
  RegisterClientProcedures();
  // The path starts from the program's folder, so it does not depend on the directory the program
  // was started in.
  RegisterProgramResources(rt::os::ProgramFolder() + "/resources");
  RegisterAceReportProcedures();
  RegisterClientWindowProcedures();
  RegisterMailProcedures();
  RegisterStockWindowProcedures();
  RegisterFishServeProcedures();
  RegisterSpreadsheetProcedures();
  RegisterVornImportProcedures();
  RegisterMakeFilesProcedures();
}

std::vector<std::string_view> ProceduresStartedByName() {
  // The lists are joined as they stand: a name held by two of them appears twice.
  std::vector<std::string_view> names(kStartProcedures.begin(), kStartProcedures.end());
  names.insert(names.end(), kLibraryThreadProcedures.begin(), kLibraryThreadProcedures.end());
  names.insert(names.end(), std::begin(kNamedThreads), std::end(kNamedThreads));
  names.insert(names.end(), std::begin(kNamedActions), std::end(kNamedActions));
  names.insert(names.end(), kClientThreadProcedures.begin(), kClientThreadProcedures.end());
  return names;
}

void RunStartProcedures() {
  for (std::string_view name : kStartProcedures) {
    // Each name is looked up just before its call, and each procedure gets a fresh empty argument
    // list. Results are dropped, so a return value cannot stop the sequence.
    if (const rt::Procedure* procedure = rt::FindProcedure(name)) {
      rt::ValueList args;
      (*procedure)(args);
    }
  }
}

}  // namespace client
