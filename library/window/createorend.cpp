#include "library/window/createorend.h"

#include "runtime/core/thread.h"

void CreateOrEndThread(kpcDlg& window) {
  if (!window.create()) throw rt::QuitSignal{rt::QuitExitCode()};
}
