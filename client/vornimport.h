#pragma once
// The Vorn LFR import (VornData): each client's ACE, catch and in-season TAC
// ACE for the balance year, summed from LFRACE.DBF, the transaction table of
// the Vorn licensed-fish-receiver system, and written into the clients' own
// stock tables.

#include <optional>
#include <string>
#include <vector>

#include "client/importframe.h"
#include "runtime/core/decimalsum.h"

namespace client {

// One stock of a client as its Vorn rows add up: exactly, in the decimals of
// Q_KILOS (however many), so that the sums are rounded once, to the decimals
// of the fields they are written to.
struct VornStock {
  std::string code;  // S_CODE as stored, then BASEAREA (or S_AREA) trimmed
  rt::DecimalSum ace, catchFigure, tacAce;
};

// One CLIENTS record and the stocks its rows gave, in the order first met.
struct VornClient {
  std::string fin;  // F_FIN as stored
  std::vector<VornStock> stocks;
  // "LFRACE record N: stock: why" of its rows left out, the stock quoted
  // (QuotedCode): damaged records, or their Q_KILOS's bytes are no number
  // (stars, letters), or the number is 10^20 or more, or one the field does
  // not hold. The first kMostNamedRows are named, the rest counted.
  NamedRows notRead;
};

// The folder the user named, as this system writes it: trailing blanks
// removed, c:\vorn moved into the Vorn folder (runtime/os/places.h), "/" as
// the separator and at the end.
std::string VornFolder(std::string answer);

// Adds the rows of the current work area (an LFRACE table), from its first
// record in record order, to the first client whose FIN equals F_FINQRN
// exactly; only rows of the balance year starting 1 October 2008 count.
// Before any of that, a damaged record (a field the import reads holding a
// control byte, as the NULs of a record a crash zeroed, or QYEAR holding
// anything but a real day's digits or the empty date, rt::SpellsDate) adds
// nothing and is named with its fields' bytes: in the notRead of the client
// its F_FINQRN names, else in `ofNoKnownClient`. An empty QYEAR, eight blanks
// or eight zeros, is no damage: its row is of no balance year, skipped as
// another year's is. Each record is judged where its bytes lie, a text made
// only for a damaged one. A row whose Q_KILOS would count is left out, and
// named in its client's notRead, when its bytes are other than blanks, one
// sign, digits and one point, when it is 10^20 or more, or when its field
// does not hold it.
// Returns why the rows can't be read, and then adds nothing: the table's
// bytes do not match its header (rt::HeaderMismatch: its count past the
// file's end, a record cut short or shifted ...; a file longer than its
// count by whole records, as a Vorn system still appending leaves it, is
// read to its count), it lacks a field the import reads, or holds one in
// another type than it reads (Q_KILOS as text, QYEAR not a date ...). The program's end (ProgramEnding)
// stops it before the next row: it then names the rows not read.
std::optional<std::string> SumVornRows(std::vector<VornClient>& clients, NamedRows& ofNoKnownClient);

// The import, from the question for the folder to the closing note. Runs in
// the GUI thread; every stop shows its box and ends the run.
void VornData();

// Registers VornData (the File menu starts it by name).
void RegisterVornImportProcedures();

}  // namespace client
