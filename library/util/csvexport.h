#pragma once
// GUIMYFILES: rows written as a comma-separated file, the offer to open it in
// the user's spreadsheet program, and the printed report's page length.
//
// The spreadsheet program is named by xsheet.txt in the user's settings
// folder: line 1 its display name, line 2 the program to start. Without the
// file the offer names "Excel" and the file goes to the desktop's default
// program for CSV files (xdg-open). The program is started directly, never
// through a shell, with the file's full path as its one argument; when
// nothing could open the file, the user is told.

#include <string>
#include <string_view>

#include "runtime/core/value.h"

// Writes the rows of aFile (a row that is an array cell by cell, joined by
// ","; any other row as one text) each followed by CR LF: anew, or appended
// when lAppend (false). With lLaunch (true) offers to open the file actually
// written. True when the file was written.
bool Ar2CSVFile(std::string_view cFS, const rt::Value& aFile, const rt::Value& lLaunch = {},
                const rt::Value& lAppend = {});
// The text of one row as Ar2CSVFile writes it, CR LF included.
std::string CsvRow(const rt::Value& row);
// cmode beginning with "name": the spreadsheet's display name; otherwise the
// program in double quotes. The settings file is read at the first call.
std::string xSheet(const rt::Value& cmode);
// The page length in lines, 63 until set; a number nNewLen sets it.
int PrintPageLen(const rt::Value& nNewLen = {});
