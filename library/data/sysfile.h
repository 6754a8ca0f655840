#pragma once
// The system variables: named settings and counters in one shared table
// (SYSFILE.DBF, index on UPPER(Name)), one record per variable, more for a
// long text, an array or a dated value, read and written by name.
//
// Record: NAME C10, DESCRIPT C20, RETTYPE C1, RETLEN N5, RETDEC N2,
// VARTYPE C3, VARHIST C3, VARCLASS C5, VALUE C30, VARRAY L1.
// VARTYPE   VALUE holds
//   "IB4"   a counter as 4 bytes (L2Bin); a read gives them and counts on
//   "IB2"   the same in 2 bytes (I2Bin)
//   "INC"   a counter as Str(n, 14); read as Str(n, RETLEN) unless RETTYPE "N"
//   "IN "   the same; read as StrZero(n, RETLEN) when RETTYPE is "C"
//   "C  "   30 characters of a text a record; RETLEN is the length from this
//           record on; records that continue a text carry RETDEC 1
//   "N  "   Str(n)      "D  " DToC(d)      "L  " "Y" or "N"
//   "DC "   a rate with the date it applies from: Str(rate, 18, 6) + DToC(d),
//           one record per date
// An array variable has its elements' records in order, each with VARRAY true.
//
// Every write is made under the record's lock and committed before the lock
// goes. A table that cannot be opened in 90 s, an index that cannot be built
// (its file missing, the table's file lock not had in 30 s) or a record that
// cannot be locked in 30 s (or added in 10 s) is told to the user; the access
// then releases its lock, selects the caller's area again and breaks
// (rt::Break) to the caller's recovery.

#include <string>

#include "runtime/core/value.h"

// varname a text: reads (NewVal NIL: counters count on), writes NewVal (an
// array: an array variable), or for a dated value reads the rate applying at
// the date NewVal or, with NVDate a date, stores NVRate for it. A missing
// variable read gives NIL and a line in SYSFILER.TXT. varname not a text: opens
// the table in this thread when it is not open, and gives true. A named access
// that opened the table closes it again.
rt::Value SysAcs(const rt::Value& varname, const rt::Value& NewVal = {}, const rt::Value& NVDate = {},
                 const rt::Value& NVRate = {});
// True when the stored value has NewVal's type and equals it exactly; when the
// types differ NewVal is written, and the result is false.
bool SysVarEqual(const std::string& varname, const rt::Value& NewVal);
// Opens the table exclusive (reopening it in its area when open), asking Retry
// or Quit every 30 s; with the index unless NoNTX. False on " Quit ".
bool sysexcl(const rt::Value& msg = {}, const rt::Value& NoNTX = {});

namespace data {

// The table's base name (also its alias) and extension; SysFInit sets them.
std::string SysFileName();
std::string SysFileExt();
void SetSysFileName(const std::string& base, const std::string& ext);
// The table's structure: rows {name, type, width, decimals}.
rt::Value SysFileStructure();
// Builds the index when its file is missing (under the table's file lock,
// waited for 30 s as FilLock waits) and attaches it to the current area.
// False when it could not be built or opened: the area has no index then.
bool AttachSysFileIndex();

}  // namespace data
