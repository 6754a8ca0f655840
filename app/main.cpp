// The program: Qt in the main thread, the start procedures in the first
// runtime thread.

#include <QApplication>
#include <array>
#include <string_view>

#include "runtime/core/procedures.h"
#include "runtime/gui/bridge/program.h"

namespace {

// Run in this order; a procedure the program does not register is skipped.
constexpr std::array<std::string_view, 4> kStartProcedures = {"ErrorSys", "dbeSys", "AppSys", "main"};

void runStartProcedures() {
  for (std::string_view name : kStartProcedures) {
    if (const rt::Procedure* procedure = rt::FindProcedure(name)) {
      rt::ValueList args;
      (*procedure)(args);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return rt::gui::RunProgram(runStartProcedures);
}
