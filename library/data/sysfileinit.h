#pragma once
// Starting the system-variable table and bringing an installation up to
// date: refreshing the reference files, unpacking the update archive, and
// creating the settings the dictionary MEMVARN.DBS lists, in the table or in
// memory files.
//
// The dictionary's base values are literals read by their form: a quoted
// text ("", '' or []), a number, .T./.F. (also .Y./.N.), CTOD("dd/mm/yyyy")
// or DATE(); nothing from a data file is evaluated as an expression. An
// entry whose base value is no literal is left out and noted in SYSFILER.TXT.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/value.h"

// Opens the table FSpec (a name with a "." splits there; without one ".DBF"
// is added; not a text of 2 characters or more: SYSFILE.DBF) in this thread
// under its base name, creating it when missing; with lRein rebuilds its
// index when it can have it exclusive. Runs MVUpd for a new table, a version
// other than the one stored, or fewer than 4 records. A legacy lfrsys.mem
// beside the table is told in a box and ends the program. The caller's area
// is current again after. True.
bool SysFInit(const rt::Value& FSpec = {}, const rt::Value& Version = {}, const rt::Value& lRein = {});
// Brings the installation up to date (see above). Without MEMVARN.DBS the
// user is told and the program ends; a dictionary that cannot be opened, or
// whose order cannot be built (the file lock waited for 30 s), is told and
// the system file is left as it was.
void MVUpd();
// Converts the legacy memory file cMemFileName.MEM to cMemFileName.QVF and
// renames it cMemFileName.OME. False when it cannot be read.
bool mem2qvf(const std::string& cMemFileName);

namespace data {

// The base value `text` as a literal; none when it is no literal.
std::optional<rt::Value> ParseBaseValue(const std::string& text);

// One variable of a legacy memory file.
struct LegacyVariable {
  std::string name;
  rt::Value value;
};
// The variables of a legacy memory file's bytes: 32-byte headers (name up to
// a zero byte in bytes 1-11, type letter + 128 in byte 12, length in bytes 17
// and 18) each followed by its value; entries of other types are skipped, and
// names that are no identifiers are left out.
std::vector<LegacyVariable> ReadLegacyMemFile(const std::string& bytes);

// What the update needs from outside; tests put in their own.
struct UpdateServices {
  std::function<void()> quit;                       // ends the program
  std::function<std::string()> programFolder;       // ending in "/"; "" not run from the program's own file
};
UpdateServices SetUpdateServices(UpdateServices services);

// Unpacks the update archive `archive` into the current folder: only when
// every entry is a plain file named as one of the reference files (not the
// archive itself), and none of them is in use; each lands under a temporary
// name and is renamed into place. An empty text on success, else why not.
std::string UnpackUpdateArchive(const std::string& archive);
// The reference files refreshed from the program folder, in order.
const std::vector<std::string>& ReferenceFiles();

}  // namespace data
