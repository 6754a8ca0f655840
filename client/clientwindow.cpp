/*
 * Builds the client entry window from a table of field layouts and adds the rules that protect a
 * client's FIN and stock table. Each entry field is linked to a column of the work area current at
 * build time, so the shared tables are opened before the window is built. The two FIN fields are
 * checked when the user leaves them and again at save. Saving an edit also moves the stock table
 * to the FIN typed, and deleting a client first erases that table.
 */
#include "client/clientwindow.h"

#include <functional>

#include "client/clientstocktable.h"
#include "client/clienttable.h"
#include "client/entryprompts.h"
#include "client/globals.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;

// Layout of one entry field; `field` names the table column that BuildClientWindow links it to.
struct ClientField {
  double row;
  const char* label;
  double labelCol, fieldCol;
  const char* field;
  double chars;
  const char* help;
};

// The order counts: kFinField and kAgentFinField are positions in this table, so a row put in
// ahead of them would hand the FIN checks to the wrong fields.
constexpr ClientField kFields[] = {
    {4, "(Req'd) FIN:", 2, 9, "F_FIN", 9, "Enter Fisher Indentification Number (7 Digit) - Required"},
    {4, "Agent FIN:", 20, 28, "AGENTFIN", 9,
     "Enter Sender Indentification Number (7 Digit) if not FIN - otherwise leave blank"},
    {5, "Name:", 2, 9, "LEGALNAME", 60, "Enter Full Legal Name - Required"},
    {6, "Address:", 2, 9, "ADDR1", 30, "Enter postal mailing address line 1"},
    {7, "Addr2:", 2, 9, "ADDR2", 30, "Enter postal mailing address line 2"},
    {8, "Addr3:", 2, 9, "ADDR3", 30, "Enter postal mailing address line 3"},
    {9, "Addr4:", 2, 9, "ADDR4", 30, "Enter postal mailing address line 4"},
    {10, "Contact:", 2, 9, "CONTACT", 30, "Enter Name of Contact Person"},
    {11, "Phone:", 2, 9, "PHONE", 17, "Enter phone number with area code"},
    {12, "Fax:", 2, 9, "FAX", 17, "Enter Fax  number with area code"},
    {13, "eMail:", 2, 9, "EMAIL", 22, "Enter email address"},
    {14, "Mobile:", 2, 9, "MOBILE", 17, "Enter Mobile Phone Number (in case of need to contact urgently)"},
    {15, "Bank A/c:", 2, 9, "BANKAC", 17, "Enter Bank Account Number 2Bank 4Branch 7a/c 2or3sub"},
    {16, "GST #:", 2, 9, "GST", 17, "Enter GST number (8 digit - 2-3-3)"},
    {17, "Signatory:", 2, 9, "SIGN", 17, "Enter Signatory, leave blank if same as contact"},
};

// Reads the current record of whichever work area is selected, so CLIENTS must be selected when
// this runs; a value that is not text reads as "".
std::string Field(const char* name) { return rt::FieldGet(rt::FieldPos(name)).textOr(""); }

// Counted from 1, as aAllGets is; BuildClientWindow takes 1 off to index its vector, which starts
// at 0.
constexpr size_t kFinField = 1, kAgentFinField = 2;

// The text typed in the window's field number `n` (of aAllGets).
std::string Typed(const kpcDEwin& win, size_t n) {
  // A field without an engine reads as "", which FinRefusal turns down as not 7 digits but
  // AgentFinRefusal accepts as blank.
  auto field = win.aAllGets.array()->get(n).as<kpcDEget>();
  return field && field->hasEngine() ? field->currentVal().textOr("") : "";
}

// Why the agent's FIN typed may not be stored: blank or seven digits.
std::optional<std::string> AgentFinRefusal(const std::string& fin) {
  if (rt::AllTrim(fin).empty() || IsValidFin(fin)) return std::nullopt;
  return "An Agent FIN is 7 digits, or blank when the client sends for itself.";
}

// A valid that refuses to let the field go while `refusal` of its text
// names a reason, shown to the user.
Value RefusingValid(std::function<std::optional<std::string>(const std::string& typed)> refusal) {
  // The block outlives this call, so it owns `refusal`. Without a field to read it lets the user
  // go on; SaveRefusal checks both FINs again before anything is stored.
  return Value(rt::NewBlock([refusal = std::move(refusal)](rt::ValueList& args) {
    auto field = args.empty() ? nullptr : args[0].as<kpcDEget>();
    if (!field || !field->hasEngine()) return Value(true);
    if (auto reason = refusal(field->currentVal().textOr(""))) {
      CurrentEntryPrompts().message(*reason);
      return Value(false);
    }
    return Value(true);
  }));
}

// The client's stock table goes with the client, unless another window or
// copy of the program has it open.
std::optional<std::string> EraseStockTable() {
  const std::optional<std::string> name = ClientTableName(Field("F_FIN"));
  // No valid FIN or no table means nothing to erase, which is no reason to keep the client.
  if (!name || !rt::File(DataPath() + *name + ".dbf")) return std::nullopt;
  const int clients = rt::Select();
  // Opening the table exclusively, in a new work area, is the test: it fails while anyone else has
  // the table open. It is closed again at once, since an open file can't be erased.
  const bool alone = rt::DbUseArea(Value(true), {}, DataPath() + *name, Value("ERASING"), Value(false));
  if (alone) rt::DbCloseArea();
  // The open may have changed the selected area; CLIENTS must be back before Field reads the FIN
  // for the message and before the caller goes on to the client's record.
  rt::DbSelectArea(Value(clients));
  if (!alone) return "The stock figures of FIN " + rt::AllTrim(Field("F_FIN")) + " are in use: the client is kept.";
  rt::FErase(DataPath() + *name + ".dbf");
  return std::nullopt;
}

// Checked before a save: the FIN and the agent's FIN typed, and for an edit
// that changes the FIN, the client's stock table, which moves to the new FIN
// before the record is written (a refused move keeps the edit open with
// nothing written).
std::optional<std::string> SaveRefusal(kpcDEwin& win) {
  const std::string typed = Typed(win, kFinField);
  // Both checks come before the move, the one step here that changes files: a refusal after it
  // would leave the stock table under a FIN the record doesn't hold.
  if (auto refusal = FinRefusal(typed, rt::RecNo())) return refusal;
  if (auto refusal = AgentFinRefusal(Typed(win, kAgentFinField))) return refusal;
  if (win.cMode != "edit") return std::nullopt;
  // The record is not written yet, so Field still gives the old FIN while `typed` holds the new
  // one.
  return MoveClientStockTable(Field("F_FIN"), typed);
}

Value TableColumns() {
  return Value(rt::NewArray({TableViewColumn("F_FIN", "FIN", 10), TableViewColumn("LEGALNAME", "Name", 25)}));
}

}  // namespace

std::optional<std::string> FinRefusal(const std::string& fin, long ownRecord) {
  if (!IsValidFin(fin)) return "A FIN is 7 digits.";
  // `ownRecord` is left out of the search, so a client's unchanged FIN doesn't count as a
  // duplicate of itself.
  if (HeldByAnotherRecord("F_FIN", fin, ownRecord))
    return "FIN " + rt::AllTrim(fin) + " is already set up for another client.";
  return std::nullopt;
}

EntryScreen BuildClientWindow() {
  // Kept by number, so each field's link stays on this area even while another one is selected.
  const Value area(rt::Select());
  EntryScreenSpec spec;
  spec.rows = 19;
  spec.title = "  Client Data Edit ";
  spec.heading = "Client Data Update Window";
  spec.insRow = 14;
  spec.fields = [area](const std::weak_ptr<kpcDEwin>&) {
    std::vector<EntryFieldSpec> fields;
    for (const ClientField& f : kFields) {
      EntryFieldSpec s;
      s.row = f.row;
      s.label = f.label;
      s.labelCol = f.labelCol;
      s.fieldCol = f.fieldCol;
      s.chars = f.chars;
      s.help = f.help;
      s.link = rt::FieldWBlock(f.field, area);
      fields.push_back(std::move(s));
    }
    // RecNo is read each time the check runs, so it follows the record the window is on, not the
    // one current at build time.
    fields[kFinField - 1].valid =
        RefusingValid([](const std::string& typed) { return FinRefusal(typed, rt::RecNo()); });
    fields[kAgentFinField - 1].valid = RefusingValid(AgentFinRefusal);
    return fields;
  };
  EntryVariant variant;
  variant.deleteQuestion = [] {
    // Read when the question is asked, so it names the client then current.
    return "Are you sure you want to Delete " + Field("F_FIN") + ": " + rt::AllTrim(Field("LEGALNAME"));
  };
  variant.beforeDelete = EraseStockTable;
  variant.tableColumns = TableColumns();
  variant.tableTitle = "    Table View - Client File ";
  variant.saveRefusal = SaveRefusal;
  return BuildEntryScreen(spec, std::move(variant));
}

void SetupFINs() {
  RT_PROC("SetupFINs");
  // Must come before BuildClientWindow, which takes the area selected at that moment as the one
  // its fields read and write.
  OpenEntryTables("Entered Setup FIN");
  EntryScreen screen = BuildClientWindow();
  RunEntryScreen(screen);
}

void RegisterClientWindowProcedures() {
  rt::RegisterProcedure("SetupFINs", [](rt::ValueList&) {
    SetupFINs();
    return Value();
  });
}

}  // namespace client
