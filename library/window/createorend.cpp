#include "library/window/createorend.h"

#include "library/util/problemreports.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/window.h"

namespace {

// The program is ending: its quit was asked for (its quit event may not have
// reached this thread yet), or the main window, which later windows stand
// in, is gone. A window not made then needs no word.
bool ProgramEnding() {
  if (rt::QuitRequested()) return true;
  const auto main = rt::SetAppWindow().as<rt::gui::Window>();
  return main && main->status() != rt::gui::kCreated;
}

// Why `window` was not made, as far as its parent tells.
std::string WhyNotMade(const kpcDlg& window) {
  const auto parent = window.parentWindow();
  if (parent && parent->status() != rt::gui::kCreated) return "The window it belongs in is gone";
  return "The window system did not make it";
}

}  // namespace

void CreateOrEndThread(kpcDlg& window) {
  if (window.create()) return;
  if (!ProgramEnding())
    ErrLog({rt::Value("The window \"" + window.title + "\" could not be made"), rt::Value(WhyNotMade(window))});
  throw rt::QuitSignal{rt::QuitExitCode()};
}
