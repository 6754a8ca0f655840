// The program: Qt in the main thread; the procedures of every module
// registered, then the start procedures in the first runtime thread.

#include <QApplication>

#include "client/startup.h"
#include "library/popups/popupprompts.h"
#include "runtime/gui/bridge/program.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  client::RegisterProgramProcedures();
  // The utilities' questions go to the popups, which sit above them; tests
  // that start the program put in answers of their own instead.
  UsePopupPrompts();
  return rt::gui::RunProgram(client::RunStartProcedures);
}
