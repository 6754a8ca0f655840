#pragma once
// KPAPI: the library's calls into the system libraries (through the runtime's
// DLL-call facility, one load and unload per call) and the services built on
// them, among them the single-instance guard.

#include <cstdint>
#include <string>

#include "runtime/core/value.h"

// Plain wrappers: USER32 and KERNEL32 functions of the same name.
int32_t FindWindowA(const rt::Value& lpClassName, const std::string& lpWindowName);
int32_t SetForegroundWindow(int32_t hWND);
int32_t ShowWindowAsync(int32_t hWND, int32_t nCmdShow);
int32_t BringWindowToTop(int32_t hWND);
int32_t GetTickCount();

// The single-instance guard: when a window (of this or another running copy)
// has the title cTitle, shows it normally, raises it and ends the program,
// telling the user first when it could not be raised on this copy's display;
// otherwise claims the title for this copy and returns.
void kpOneInst(const std::string& cTitle);
// Raises the window titled cTitle: cState "RESTORE" restores it, "MAX"
// maximises it, anything else shows it normally. 0 no such window, 1 raised,
// 2 found but not raised.
int kpBringToTop(const std::string& cTitle, const rt::Value& cState = {});
// {left, top, right, bottom} of the desktop's work area; four NILs when unknown.
rt::ArrayPtr kpGetDTrect();
// A system metric (4 the caption height); 0 when unknown.
int32_t kpSysMets(int32_t n);
// "N", "L" or "X" for the caption buttons of normal, large or extra-large
// fonts; " " for any other size.
std::string kpSysFontSize();
// Milliseconds since the system started.
int32_t kpTicks();
// Removes the empty folder cPathDir; true when done.
bool kpEraseDir(const std::string& cPathDir);
// Makes every missing level of cPathDir ("\" or "/" separated); true when
// every level exists afterwards. Stops at the first level it cannot make.
bool kpMakeDir(const std::string& cPathDir);
// The drive letters (here: a letter for each mounted disk, "/" first) as a
// text, or as an array of one-letter texts when cType begins with "a".
rt::Value kpGetDrives(const rt::Value& cType = {});
// The computer's name in upper case, of letters, digits, blank, "_" and "-"
// only; "" when it cannot be read.
std::string kpGetPCname();
// Memory figure n (1 load in percent, 2 total and 3 free physical, 4 total
// and 5 free page file, 6 total and 7 free virtual); n 0: all seven as an
// array; NIL for any other n.
rt::Value kpMemory(const rt::Value& n = {});
// The short form of an existing path (here the path itself); "" on failure.
std::string kpShortPath(const std::string& cLongPathName);
// Opens cPathname with cOperation (a program is started with cParams split
// into arguments, never through a shell) in the folder cPath; the start's code,
// above 32 on success. A failure is told to the user unless lShowErr is false.
int32_t kpRunShell(const std::string& cPathname, const rt::Value& cOperation = {}, const rt::Value& cParams = {},
                   const rt::Value& cPath = {}, const rt::Value& cShowCmd = {}, const rt::Value& lShowErr = {},
                   const rt::Value& oOwner = {});
