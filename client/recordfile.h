#pragma once
// The record files sent to the trading service (data and registration files):
// records of values written as comma-joined lines ending in CR LF, every
// earlier file of the same name kept as a numbered backup.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/date.h"
#include "runtime/core/value.h"

namespace client {

// One record: its tag, the application code, then the fields of its kind.
using OutputRecord = rt::ValueList;
// The records of one file, in file order.
using RecordList = std::vector<OutputRecord>;

// dDate as dd/mm/yyyy, whatever the century display; "" for the empty date.
std::string LongDate(rt::Date dDate);

// A value's text in a record file: text unchanged, a date by LongDate, a number
// as plain digits with its decimals, a logical "Y" or "N"; anything else "".
std::string RecordFieldText(const rt::Value& value);

// `text` with every control character (0x00-0x1F and 0x7F: line breaks,
// tabs, NUL, ESC ...) made a blank, so that it keeps to one line of a record
// file. The bytes 0x80-0xFF are Windows-1252 letters and signs, and stay.
std::string ControlsAsBlanks(std::string text);

// A field text made safe for the comma layout: commas removed, double quotes
// turned into single quotes, control characters made blanks
// (ControlsAsBlanks), trailing blanks removed (leading blanks stay).
std::string CleanRecordField(std::string text);

// The whole file's bytes: each record's cleaned field texts joined by ",",
// every line ending in CR LF.
std::string RecordFileText(const RecordList& records);

// The numbered backup `n` (1 to 99) of `path`: the text before the first "."
// of the file's name, then "." and the character after it, then n in two
// digits. REQUIRES: the file's name holds a ".".
std::string BackupName(std::string_view path, int n);

// SaveFileName: when a file `path` exists, renames it to its first free backup
// name. "" on success or when there is nothing to keep; otherwise a message
// for the user (all 99 backup names taken, or the rename failed), the file
// left where it was.
std::string SaveFileName(std::string_view path);

// MakeEDTFile: keeps an earlier file as a backup, then writes the records to
// `path` through a temporary file renamed into place. "" on success;
// otherwise a message for the user (WriteFailure's, when the write failed),
// and no new file was written.
std::string MakeEDTFile(std::string_view path, const RecordList& records);

// What the user is told of a whole-file write of `path` that failed just now:
// "Could not write NAME (error N).", the last error's code; for a symbolic
// link at the name, which the write refuses (681), the line that says so
// follows (util::SymbolicLinkLine), so that the user knows what to remove.
std::string WriteFailure(std::string_view path);

}  // namespace client
