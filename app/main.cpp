// The program: Qt in the main thread; the procedures of every module
// registered, then the start procedures in the first runtime thread.

#include <QApplication>

#include "client/startup.h"
#include "runtime/gui/bridge/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  client::RegisterProgramProcedures();
  return rt::gui::RunProgram(client::RunStartProcedures);
}
