#pragma once
// Console-style output: the sequential text stream that QOut and QQOut write,
// which the error log and the print engine's text mode use.
//
// What is written goes to every target that is switched on:
//   the console (standard output, as UTF-8)  while SET CONSOLE is on
//   the alternate file   while SET ALTERNATE is on and SET ALTFILE names a file
//   the extra file       while SET EXTRA is on and SET EXTRAFILE names a file
//   the printer          while SET PRINTER is on: the file SET PRINTFILE names
//                        (with none named, printer output only moves PRow/PCol)
// Files get the bytes as they are (Windows-1252), a new line as CR LF.
//
// Setting ALTFILE, EXTRAFILE or PRINTFILE (Set(number, name, additive)) opens
// the file at once, through the case-insensitive resolver, appended to when
// additive, else emptied; "" closes it. The file is held with others denied
// writing. A file that cannot be opened raises an open error (retry and default
// allowed) and the switch keeps its old file. A failed write raises a write
// error once per file.
//
// The console position (Row, Col) and the printer position (PRow, PCol) count
// the rows and columns written since the last form feed or SetPrc. Safe from
// any thread; one stream for the whole process.

#include <string>

#include "runtime/core/value.h"

namespace rt {

// Gives the output-file switches their effect. The runtime calls it at start;
// calling it again changes nothing.
void InstallConsoleOutput();

// Writes a new line, then the values' texts joined by one blank.
void QOut(const ValueList& values = {});
// Writes the values' texts joined by one blank where the last output stopped.
void QQOut(const ValueList& values = {});
// A value as QOut writes it: texts as they are, numbers in their default
// form (ten places for the whole part), dates in the date format, logicals
// .T. and .F., NIL as NIL, arrays and objects {...}, blocks {||...}.
std::string OutText(const Value& value);

// The console position.
int Row();
int Col();

// The printer position, and setting it without writing anything.
int PRow();
int PCol();
void SetPrc(int row, int col);

// Moves the position of the output device: the printer's when SET DEVICE is
// "PRINTER" (a row above the current one first ends the page with a form feed;
// rows down are line ends, columns right are blanks, a column to the left
// starts the line again with CR), else the console's.
void DevPos(int row, int col);

// Ends the printer page (EJECT): a form feed to the printer, PRow and PCol to 0.
void Eject();

}  // namespace rt
