#pragma once
// What the imports share besides the tables: the import carry rule and the
// notes of a run (warning blocks of untouched records, the UpdNotes.TXT block).

#include <string>
#include <vector>

#include "runtime/core/date.h"

namespace client {

// The import carry rule: a positive carry held to ACE - catch (not below 0)
// and to a tenth of ACE rounded to a whole number (halves away from zero); a
// carry of 0 or less becomes 0.
double ImportCarry(double ace, double catchFigure, double carry);

// CarryChk: ImportCarry on the current record of the current work area
// (ACE, CATCH, CARRY). REQUIRES: the record is locked.
void CarryChk();

// One untouched record: STOCK as stored (a control byte, which an older run
// may have stored, shown as its code), then ACE, CATCH and CARRY grouped
// in thousands, each right-aligned in 11 places (a figure too wide for them
// fills them with "*"), separated by blanks.
std::string WarningLine(const std::string& stock, double ace, double catchFigure, double carry);

// The heading the warning lines stand under.
extern const char kWarningHeading[];

// One client (or file) handled by a run and the warning lines of its untouched records.
struct NotUpdatedEntry {
  std::string fin;
  std::vector<std::string> lines;
  std::string file;  // the CSV file read; empty for the Vorn import
  std::vector<std::string> notWritten;  // rows left out, each with why (Vorn)
  // The rows of a CSV file named as left out, under their title, as their
  // box showed them: in the notes after the warning block, not in its box.
  std::vector<std::string> rowsNamed;
  // The box that told of a client the file added under a name other than it
  // writes (a with a macron stored as a), as it showed it: in the notes after
  // the warning block, before the rows named.
  std::vector<std::string> nameChanged;
};

enum class ImportKind { Vorn, FishServe, Spreadsheet };

// The lines of an entry's warning block (title, heading, warning lines, then
// the rows not written); empty when the entry has neither lines nor rows.
std::vector<std::string> WarningBlock(ImportKind kind, const NotUpdatedEntry& entry);

// The run's block for UpdNotes.TXT, made at `made` `time`: an empty line, the
// date, time and heading (`source` is the Vorn folder), then `runLines` (of
// the run as a whole) and each entry (its warning block, its name changed,
// then its rows named), each block after an empty line, ending in CR LF.
std::string NotesBlock(ImportKind kind, const std::string& source, const std::vector<NotUpdatedEntry>& entries,
                       rt::Date made, const std::string& time, const std::vector<std::string>& runLines = {});

// A record a Vorn run left untouched.
struct UntouchedRecord {
  std::string fin, stock;
  double ace = 0, catchFigure = 0, carry = 0, tacAce = 0;
};

// Writes NotUpdated.csv in the current folder anew, replacing an earlier one
// without asking: a title row, an empty row, the column titles, then one row
// per record; offers to open it. False when the file could not be written
// (a symbolic link at its name among the reasons: it is left as it is).
bool WriteNotUpdated(const std::vector<UntouchedRecord>& records);

}  // namespace client
