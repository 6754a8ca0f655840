#pragma once
// The program's own tables: their field lists, and the start-up check that
// creates or upgrades them and builds the stock reference table.

#include <string>
#include <vector>

#include "runtime/core/array.h"

namespace client {

// The field list of a table kind ("log", "config", "ACECatchCarry", "UserID",
// "Clients"), rows {name, type, width, decimals}; empty for any other kind.
rt::ArrayPtr TableFields(const std::string& cFlag);

// Brings every table into shape at start-up: the user log (when logging is
// on), config, the ACECC template, UserID, CLIENTS and each client's own
// table that exists. Returns true. REQUIRES: cDatapath is set.
bool kpCheckDbf();

// Creates or upgrades cFilename to the fields of kind cFlag, writes the
// changes to StructUpd.txt, gives a new config table its blank record, and
// first builds STOCKS.DBF when it is missing. Returns true.
bool kpMakeDbf(const std::string& cFlag, const std::string& cFilename);

// Builds STOCKS.DBF in the data folder from the reference tables, under a
// temporary name renamed only when complete. Without the reference tables no
// STOCKS.DBF is made (kpCheckDbf says so), so the next start tries again.
void BuildStocks();
// The reference tables STOCKS.DBF is built from that are not there.
std::vector<std::string> MissingReferenceTables();

}  // namespace client
