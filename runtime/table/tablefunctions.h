#pragma once
// The table functions the program calls, over the running thread's current
// work area. A failure (a refused open, a corrupt file, a wrong type) goes to
// the thread's error block as an Error of subsystem "DBFNTX"; when the block
// answers false the function returns its default (false, 0, NIL). A function
// that needs a table while none is open in the current area raises error 35.

#include <string>

#include "runtime/core/array.h"
#include "runtime/core/value.h"

namespace rt {

// ---- driver ----
// Loads the data engine "DBFDBE" or the index engine "NTXDBE"; false for any other name.
bool DbeLoad(const std::string& name, bool hidden = false);
// Builds `name` from a loaded data and index engine; only "DBFNTX" from "DBFDBE" and "NTXDBE".
bool DbeBuild(const std::string& name, const std::string& dataEngine, const std::string& indexEngine);
// The default driver ("DBFNTX" from the start), and setting it (returns the previous one;
// an unknown name changes nothing).
std::string DbeSetDefault();
std::string DbeSetDefault(const std::string& name);
// The index file extension with its dot: ".ntx".
std::string OrdBagExt();

// ---- work areas ----
// Opens `file` (".dbf" added when it has no extension; found without regard to
// case). lNew true or "NEW": the lowest free area first becomes current.
// cAlias NIL or empty: the file's base name. lShared NIL: not SET EXCLUSIVE.
// Sets NetErr() to whether the open failed. A refused open raises 71/osCode 32.
bool DbUseArea(const Value& lNew, const Value& cDriver, const std::string& file, const Value& cAlias = {},
               const Value& lShared = {}, const Value& lReadOnly = {});
// Creates a table from rows {name, type, width, decimals}. False (and an error) on a bad row.
bool DbCreate(const std::string& file, const Value& aStruct, const Value& cDriver = {});
// Rows {name, type, width, decimals} of the current table; empty without one.
ArrayPtr DbStruct();
// Selects a work area by number, by alias (any case) or, with 0 or "0", the lowest free one.
// An alias that is not open raises error 35 and leaves the selection as it was.
bool DbSelectArea(const Value& area);
// Number of the area with alias `alias` (0 when none); NIL: the current area's number.
int Select(const Value& alias = {});
// Alias of area n (0: the current one); empty when it is not in use.
std::string Alias(int n = 0);
bool Used();
void DbCloseArea();
// Closes every area of the running thread and selects area 1.
void DbCloseAll();

// ---- records ----
// Adds a blank record, current and locked. A refused append raises 78 and sets NetErr().
bool DbAppend();
void DbDelete();
void DbRecall();
bool Deleted();
// Remove all records / the deleted ones. REQUIRE: the table open exclusive.
bool DbZap();
bool DbPack();
// Flush the current table / every open one to the disk; both then sync the
// files this thread made whole while an os::SyncBatch holds their syncs back
// (tables copied, indexes built), and their folders last.
void DbCommit();
void DbCommitAll();
// Appends every record of `file` that is not deleted (and for which `condition`,
// evaluated with the source current, is true) to the current table, fields
// matched by name; fields the source lacks stay blank.
bool AppendFrom(const std::string& file, const Value& condition = {});

// ---- navigation ----
void DbGoTop();
void DbGoBottom();
void DbGoto(long n);
void DbSkip(long n = 1);
long DbSkipper(long n);
long RecNo();
long LastRec();
long RecCount();
bool Eof();
bool Bof();
bool Found();
double DbPosition();
void DbGoPosition(double percent);

// ---- locks ----
// Locks the current record, releasing the area's other record locks.
bool RLock();
// Adds a lock on record n (NIL: the current record).
bool DbRLock(const Value& n = {});
bool FLock();
// Writes back the record and releases every lock of the area, or only record n's.
void DbUnlock(const Value& n = {});
// Whether the last open, create or append of this thread failed.
bool NetErr();
bool NetErr(bool value);

// ---- fields ----
int FCount();
std::string FieldName(int pos);
int FieldPos(const std::string& name);
Value FieldGet(int pos);
Value FieldPut(int pos, const Value& value);
// Get/set block of a field of the area current when the block runs: no
// argument reads, one argument stores and returns it. NIL when the current
// area has no such field.
Value FieldBlock(const std::string& name);
// The same bound to the area `area` (number or alias), made current for each
// read or write and left again; NIL when that area has no such field.
Value FieldWBlock(const std::string& name, const Value& area);

// ---- orders ----
// Builds index `file` (extension added) on `keyText`, keys from `keyBlock` when
// it is a block (run once per record, so it may show progress); the new index
// becomes the only and controlling order.
bool DbCreateIndex(const std::string& file, const std::string& keyText, const Value& keyBlock = {},
                   const Value& unique = {}, const Value& descending = {});
bool OrdListAdd(const std::string& file);
void OrdListClear();
void DbClearIndex();
bool DbSetOrder(int n);
int IndexOrd();
std::string IndexKey(int n = 0);
bool DbReindex();
// Seeks in the controlling order; lSoftSeek NIL: SET SOFTSEEK. Returns Found().
bool DbSeek(const Value& key, const Value& softSeek = {});
bool DbDescend();
// Filter from a block (and its text), or from the text alone.
void DbSetFilter(const Value& block, const std::string& text = {});
void DbClearFilter();
std::string DbFilter();

}  // namespace rt
