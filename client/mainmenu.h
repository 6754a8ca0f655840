#pragma once
// The main window's menu bar: File, Reports and Help, each entry with the
// help text the status bar shows while it is highlighted.

#include "library/window/menumanager.h"
#include "runtime/core/value.h"

namespace client {

// Builds the menu bar of oDlg through a new menu manager with oStatBar as
// help bar, makes that manager the process-wide one and returns it.
kpcMenuMgrPtr kpMenucreate(const rt::Value& oDlg, const rt::Value& oStatBar);

// The procedures the menu and the main window's buttons run by name.
inline constexpr const char* kNamedActions[] = {"SendDetails", "VornData",  "FishServeData", "SpreadsheetData",
                                                "MakeFiles",   "SendFiles", "printRep",      "DispTxt"};
inline constexpr const char* kNamedThreads[] = {"SetupFINs", "ACECC", "kplogsize"};

}  // namespace client
