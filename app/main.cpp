// The program: the command line read first; then Qt in the main thread, the
// data folder entered, the procedures of every module registered, and the
// start procedures run in the first runtime thread.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/commandline.h"
#include "app/datafolderdialog_qt.h"
#include "client/startup.h"
#include "library/popups/popupprompts.h"
#include "runtime/gui/bridge/program.h"

namespace {

// Everything that needs the QApplication; the program's exit code.
int RunWithApplication(const app::CommandLine& command) {
  // Wayland finds the program's desktop entry, and so its name and icon, by this.
  QGuiApplication::setDesktopFileName("nz.varnholt.varnholt");
  switch (app::EnterDataFolder(command.dataFolder)) {
    case app::Entered::kCancelled: return 0;
    case app::Entered::kFailed: return 1;
    case app::Entered::kYes: break;
  }
  client::RegisterProgramProcedures();
  // The utilities' questions go to the popups, which sit above them; tests
  // that start the program put in answers of their own instead.
  UsePopupPrompts();
  return rt::gui::RunProgram(client::RunStartProcedures);
}

// Qt's Wayland platforms: "wayland", "wayland-egl", "wayland-xcomposite-glx"...
bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

}  // namespace

int main(int argc, char** argv) {
  const app::CommandLine command = app::ParseCommandLine({argv + 1, argv + argc});
  switch (command.action) {
    case app::CommandLine::Action::kHelp: std::cout << app::UsageText(); return 0;
    case app::CommandLine::Action::kVersion: std::cout << app::VersionText(); return 0;
    case app::CommandLine::Action::kError:
      std::cerr << "varnholt: " << command.error << "\nTry 'varnholt --help' for more information.\n";
      return 2;
    case app::CommandLine::Action::kRun: break;
  }
  QApplication application(argc, argv);
  const int code = RunWithApplication(command);
  // Qt's own Wayland teardown now and then never returns (its event thread
  // stops while a read prepared for it is left pending). Every file the
  // program wrote is committed by now, as it is against a kill, so the
  // program ends without that teardown there, however it ends. X keeps it:
  // there it hands the clipboard to the desktop's clipboard manager.
  if (OnWayland()) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
