#pragma once
// SetupFINs: the client window, where the user keeps the client table one
// CLIENTS record at a time (add, edit, delete, step through, table view).

#include <optional>
#include <string>

#include "client/entryscreen.h"

namespace client {

// Why `fin` may not be stored for the CLIENTS record `ownRecord` of the
// current work area: not 7 digits, or another client has it. None when it
// may. The record pointer is where it was afterwards.
std::optional<std::string> FinRefusal(const std::string& fin, long ownRecord);

// Builds the client window over the CLIENTS work area, which is current.
EntryScreen BuildClientWindow();

// The window in the calling thread: opens the shared tables, runs the
// window until it is closed and closes this thread's tables.
void SetupFINs();

// Registers "SetupFINs", which the menu and the main window start in a
// thread of their own.
void RegisterClientWindowProcedures();

}  // namespace client
