/*
 * Brings the program's own DBF tables to their expected structure. Each table kind has a field
 * list, and the changes found when a file is checked against it decide whether a note is written,
 * a blank record added or an old index dropped. kpCheckDbf drives this at start-up and ends with
 * the per-client tables, and kpMakeDbf also builds STOCKS.DBF when it is absent. Field reads go to
 * the current work area, so code that opens or selects another table must reselect the one it was
 * reading.
 */
#include "client/tablecatalogue.h"

#include <cstdio>

#include "client/clienttable.h"
#include "client/globals.h"
#include "client/structureupgrade.h"
#include "library/data/userlog.h"
#include "library/data/sharedtables.h"
#include "library/util/prompts.h"
#include "library/util/textfiles.h"
#include "runtime/core/compare.h"
#include "runtime/core/date.h"
#include "runtime/core/datetext.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/os/places.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;

// Pads the name to ten characters, so "ACE" carries seven trailing blanks, like the literal "today
// " row in TableFields.
Value Field(const char* name, const char* type, int width, int decimals = 0) {
  return rt::NewArray({rt::PadR(name, 10), type, width, decimals});
}

// Reads the current record of the current work area, so the result changes after any DbSelectArea
// or DbSkip.
Value FieldOf(const char* name) { return rt::FieldGet(rt::FieldPos(name)); }

// "dd/mm/yyyy hh:mm:ss", the first line of a structure note.
std::string NoteStamp() {
  rt::Date today = rt::Date::today();
  char date[16];
  std::snprintf(date, sizeof date, "%02d/%02d/%04d", today.day(), today.month(), today.year());
  return std::string(date) + " " + rt::Time();
}

// Each note line is written as CR LF + line, and the append ends it with CR LF.
void WriteNotes(const rt::Array& changes) {
  std::string file = DataPath() + "StructUpd.txt";
  MyFileAppend(file, "\r\n" + NoteStamp());
  for (const Value& change : changes.items) {
    const rt::Array& entry = *change.array();
    // An entry is {kind of change, field row}; at() counts from 1, so at(1) of the row is the
    // field's name.
    const Value& field = entry.at(2);
    MyFileAppend(file, "\r\n" + entry.at(1).text() + " " + field.array()->at(1).text());
  }
}

void AddBlankRecord(const std::string& file) {
  // The first argument asks for no new work area: the table takes the current one. A failed open
  // adds no record and reports nothing.
  if (!rt::DbUseArea(false, {}, file, {}, true, false)) return;
  rt::DbAppend();
  rt::DbCloseArea();
}

constexpr const char* kTaccs = "\\work\\v5\\INSTALL\\TACCs";
constexpr const char* kSpcRef = "\\work\\v5\\SPCRef.dbs";

// Reads the TACC history (index order: stock, newest first) into the open
// STOCKS copy, one record per stock that may be listed.
void FillStocks(rt::Date reference) {
  rt::DbSelectArea("TACCS");
  rt::DbGoTop();
  // Each pass handles one stock and starts on its newest TACC, which relies on the descending date
  // in the index.
  while (!rt::Eof()) {
    Value code = FieldOf("StockCode");
    bool add = true, carry = true;
    // With a reference of 30 Sep 2024, a TACC of 80 effective 1 Oct 2024 after one of 100 clears
    // carry; 120 after 100 leaves it set. A newest TACC dated before the reference is not compared
    // at all.
    if (FieldOf("EffectiveD").date() >= reference) {
      double newest = FieldOf("TACC").num();
      rt::DbSkip(1);
      if (rt::Eof() || !rt::ExactEqual(FieldOf("StockCode"), code))
        add = false;  // its only TACC takes effect on or after the reference date
      else if (newest < FieldOf("TACC").num())
        carry = false;  // the TACC went down
    }
    Value percent;
    if (add) {
      rt::DbSelectArea("SPCRef");
      // Species are looked up by the first three characters of the stock code, through the s_code
      // index that BuildStocks creates.
      if (rt::DbSeek(Value(code.text().substr(0, 3))) && rt::Found()) {
        percent = FieldOf("UNDERFISH");
        // Carrying also needs a start month of 10 and a nonzero percentage; otherwise the stock is
        // still listed, with CANCARRY false.
        if (FieldOf("MonthStrt").num() != 10 || percent.num() == 0) carry = false;
      } else {
        add = false;
        util::Notify({"Conflict in Ref Files - missing : " + rt::AllTrim(code.text())});
      }
    }
    if (add) {
      rt::DbSelectArea("STOCKS");
      rt::DbAppend();
      rt::FieldPut(rt::FieldPos("STOCK"), Value(rt::AllTrim(code.text())));
      rt::FieldPut(rt::FieldPos("CANCARRY"), Value(carry));
      rt::FieldPut(rt::FieldPos("CARRYPC"), percent);
    }
    // The lookup and the append left another table current, so TACCS must be reselected before the
    // loop skips this stock's older rows. If the comparison above already reached the next stock,
    // nothing more is skipped.
    rt::DbSelectArea("TACCS");
    while (!rt::Eof() && rt::ExactEqual(FieldOf("StockCode"), code)) rt::DbSkip(1);
  }
}

// Only the last change is examined; the trailing blank in "Corrupt " is part of the comparison.
bool Replaced(const rt::Array& changes) {
  return !changes.empty() && changes.items.back().array()->at(1).text() != "Corrupt ";
}

// An index built on a table that was just rebuilt points at old records: it
// goes, and the index build at start-up makes it anew.
void DropIndexOf(const std::string& table) {
  std::string base = table.substr(0, table.rfind('.'));
  if (rt::File(base + rt::OrdBagExt())) rt::FErase(base + rt::OrdBagExt());
}

rt::ArrayPtr StocksFields() {
  return rt::NewArray({Field("STOCK", "C", 10), Field("CANCARRY", "L", 1), Field("CARRYPC", "N", 2)});
}

}  // namespace

rt::ArrayPtr TableFields(const std::string& cFlag) {
  if (cFlag == "log") return rt::NewArray({Field("DATE", "D", 8), Field("TIME", "C", 8), Field("NOTE", "C", 45)});
  if (cFlag == "config") return rt::NewArray({rt::NewArray({"today     ", "D", 8, 0})});
  if (cFlag == "ACECatchCarry")
    return rt::NewArray({Field("STOCK", "C", 10), Field("ACE", "N", 10), Field("CATCH", "N", 10),
                         Field("CARRY", "N", 10), Field("TACACE", "N", 10), Field("LUPD", "L", 1),
                         Field("CREATEMOD", "C", 6), Field("LASTMOD", "C", 6)});
  if (cFlag == "UserID")
    return rt::NewArray({Field("USERID", "C", 2), Field("USERNAME", "C", 60), Field("NETNAME", "C", 60),
                         Field("SDIR", "C", 28), Field("INUSE", "L", 1), Field("LASTUSED", "D", 8),
                         Field("LASTTIME", "C", 8), Field("PROCESSES", "C", 46)});
  if (cFlag == "Clients")
    return rt::NewArray({Field("F_FIN", "C", 7), Field("LEGALNAME", "C", 300), Field("ADDR1", "C", 50),
                         Field("ADDR2", "C", 50), Field("ADDR3", "C", 50), Field("ADDR4", "C", 50),
                         Field("CONTACT", "C", 30), Field("PHONE", "C", 16), Field("FAX", "C", 16),
                         Field("MOBILE", "C", 16), Field("EMAIL", "C", 50), Field("BANKAC", "C", 20),
                         Field("GST", "C", 10), Field("AGENTFIN", "C", 7), Field("SIGN", "C", 30)});
  // An empty list makes kpMakeDbf return without touching the file.
  return rt::NewArray();
}

std::vector<std::string> MissingReferenceTables() {
  std::vector<std::string> missing;
  // kTaccs has no extension, so ".dbf" is added for the test, while kSpcRef already carries its
  // own.
  if (!rt::File(rt::os::ReferencePath(kTaccs) + ".dbf")) missing.push_back(rt::os::ReferencePath(kTaccs) + ".dbf");
  if (!rt::File(rt::os::ReferencePath(kSpcRef))) missing.push_back(rt::os::ReferencePath(kSpcRef));
  return missing;
}

void BuildStocks() {
  if (!MissingReferenceTables().empty()) return;
  const std::string folder = DataPath();
  const std::string taccs = rt::os::ReferencePath(kTaccs);
  const std::string spcref = rt::os::ReferencePath(kSpcRef);
  const std::string building = folder + "tbStocks.dbf";
  // An earlier build that failed before its rename can leave this file behind.
  if (rt::File(building) && rt::FErase(building) != 0) {
    util::Notify({"Couldn't remove " + building, "STOCKS.DBF was not built"});
    return;
  }
  const int area = rt::Select();
  rt::DbCreate(building, Value(StocksFields()));
  NetUse(taccs, "Excl", "TACCS", 0, "New");
  // Descend reverses the order of the date text, so each stock's newest row comes first, as
  // FillStocks expects. The index is created on the current area, hence directly after its table
  // is opened.
  rt::DbCreateIndex(folder + "tacc", "StockCode + Descend( DTOS( EffectiveD))");
  NetUse(spcref, "Excl", "SPCRef", 0, "New");
  rt::DbCreateIndex(folder + "spcref", "s_code");
  NetUse(building, "Excl", "STOCKS", 0, "New");
  FillStocks(rt::Date::fromYmd(rt::Date::today().year(), 9, 30));
  // The tables must be closed before the rename, which Windows refuses on a file held open
  // exclusively.
  for (const char* alias : {"TACCS", "SPCRef", "STOCKS"}) {
    rt::DbSelectArea(alias);
    rt::DbCloseArea();
  }
  rt::DbSelectArea(area);
  if (rt::FRename(building, folder + "STOCKS.DBF") != 0) {
    util::Notify({"Couldn't rename " + building + " to STOCKS.DBF", "STOCKS.DBF was not built"});
    return;
  }
  DropIndexOf(folder + "STOCKS.DBF");  // it pointed into the table that was deleted
}

bool kpMakeDbf(const std::string& cFlag, const std::string& cFilename) {
  if (!rt::File(DataPath() + "STOCKS.DBF")) BuildStocks();
  rt::ArrayPtr fields = TableFields(cFlag);
  if (fields->empty()) return true;
  rt::ArrayPtr changes = kpCheckDbfStuc(cFilename, fields);
  // As many changes as fields is taken to mean a newly made table; config has one field, so one
  // change is enough.
  if (cFlag == "config" && changes->size() == fields->size()) AddBlankRecord(cFilename);
  if (!changes->empty()) WriteNotes(*changes);
  if (Replaced(*changes)) DropIndexOf(cFilename);
  return true;
}

// Each client's own table that exists takes the template's structure.
// Shared: another copy working in the folder may have the clients open.
void UpgradeClientTables() {
  const std::string folder = DataPath();
  // If CLIENTS can't be opened, the client tables keep their structure and start-up goes on.
  if (!rt::DbUseArea(true, {}, folder + "CLIENTS.dbf", "Clients", true, false)) return;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    std::optional<std::string> table = ClientTableName(FieldOf("F_FIN").text());
    if (table && rt::File(folder + *table + ".dbf")) {
      kpMakeDbf("ACECatchCarry", folder + *table + ".dbf");
      // kpMakeDbf may leave another area current, and the loop's Eof and DbSkip must act on
      // Clients.
      rt::DbSelectArea("Clients");
    }
  }
  rt::DbCloseArea();
}

bool kpCheckDbf() {
  const std::string folder = DataPath();
  // The log and config tables are made only when absent; the three below are checked at every
  // start.
  if (kpSetUserLog() && !rt::File(folder + "dflog.dbf")) kpMakeDbf("log", folder + "dfLog.dbf");
  if (!rt::File(folder + "config.dbf")) kpMakeDbf("config", folder + "config.dbf");
  kpMakeDbf("ACECatchCarry", folder + "ACECC.dbf");
  kpMakeDbf("UserID", folder + "UserID.dbf");
  kpMakeDbf("Clients", folder + "CLIENTS.dbf");

  // Must follow the CLIENTS check, because it reads F_FIN from that table.
  UpgradeClientTables();
  if (!rt::File(folder + "STOCKS.DBF")) {
    std::vector<std::string> lines = {"Stock reference tables not found:"};
    for (const std::string& table : MissingReferenceTables()) lines.push_back(table);
    lines.push_back("STOCKS.DBF is built when they are installed");
    util::Notify(lines);
  }
  return true;
}

}  // namespace client
