#pragma once
// The start procedures dbeSys, AppSys and main, the main window with its
// status bar, menu and five buttons, and the one way the program ends.

#include <string>

#include "library/window/dialogwindow.h"
#include "runtime/core/value.h"

namespace client {

// "Kestrine Interface  1.76  Fish Year: 01/10/2008", ten blanks and the
// rights notice: the main window's title, the same for every copy of a version.
std::string MainTitle();

// Sets the date format ("dd/mm/yy" while the century is off) and builds the
// DBFNTX table driver, saying which step failed. Returns true.
bool dbeSys();
// Opens no console window.
void AppSys();
// Runs the program: StartProgram, then the main loop until the quit event.
// Returns true when the loop ends.
bool MainProcedure();
// What main does before its loop: globals, VHC.QVF, the single-instance
// rule (another copy running ends this one), settings, the main window with
// its status bar, menu and buttons, the table check and the shared tables.
// Returns the main window.
kpcDlgPtr StartProgram();

// The program's end, from the close box and "E~xit": asks about each edit
// not saved yet (staying in the program when the user wants to), then closes
// the tables, saves VHC.QVF, hides the help and ends the program.
void Enditall();

// Get and set of the shared file-open dialog: o (when not NIL) becomes it.
rt::Value setFileDlg(const rt::Value& o = {});

}  // namespace client
