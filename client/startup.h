#pragma once
// How the program's procedures are registered and started.
//
// Every library and client module whose procedures the program starts by
// name (the start procedures, thread bodies, report bodies) has an explicit
// registration function of its own, Register<Module>Procedures(), declared in
// the module's procedures.h. RegisterProgramProcedures() is the one place
// that calls them, once, before anything starts. Static initialisers are not
// used: a static library drops an object file nothing refers to, and the
// procedures it would have registered with it.

#include <array>
#include <string_view>
#include <vector>

namespace client {

// The start procedures, in the order the program runs them.
inline constexpr std::array<std::string_view, 4> kStartProcedures = {"ErrorSys", "dbeSys", "AppSys", "main"};

// Registers the procedures of every library and client module. Call once, at start.
void RegisterProgramProcedures();

// Every name the program starts by name: the start procedures and the names
// library and client code hand to threads and timers.
std::vector<std::string_view> ProceduresStartedByName();

// Runs the start procedures in order in the calling thread; one that is not
// registered (not written yet) is left out.
void RunStartProcedures();

}  // namespace client
