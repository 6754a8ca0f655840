/*
 * Lets the user edit one client's stock figures in a window over that client's table. ACECC opens
 * the tables, has a client picked and makes its stock table current; BuildStockWindow then
 * describes the window, and StockFields ties each entry field to a table column and its checks.
 * The checks find their window through the field they are given, and the duplicate and carry rules
 * run both on leaving a field and before a save. Much of the code reads the current work area, so
 * the client's table must stay selected while the window is built and used.
 */
#include "client/stockwindow.h"

#include <algorithm>

#include "client/clientstocktable.h"
#include "client/entryprompts.h"
#include "client/maxcarry.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/procedures.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "runtime/table/workareas.h"

namespace client {
namespace {

using rt::Value;

constexpr size_t kNameShown = 25;
constexpr size_t kFinWidth = 7;
// Positions count from 1 in the window's field arrays and follow the order in StockFields, whose
// vector counts from 0: Carry is fields[3] there and 4 here. Reordering the fields means changing
// these too.
constexpr size_t kStockField = 1, kCarryField = 4, kMaxCarryField = 6;

// Reads from whichever work area is current, so callers select the right table first.
Value FieldOf(const char* name) { return rt::FieldGet(rt::FieldPos(name)); }

Value ValidBlock(std::function<bool(const Value& field, const Value& key)> check) {
  return Value(rt::NewBlock([check = std::move(check)](rt::ValueList& args) {
    // Brings the list to exactly two arguments, so a caller that passes fewer cannot cause a read
    // past its end.
    args.resize(2);
    return Value(check(args[0], args[1]));
  }));
}

// Gives an empty Value when the argument is not a field or its window is gone; callers must allow
// for that.
Value WindowOf(const Value& field) {
  auto f = field.as<kpcDEget>();
  auto win = f ? f->parentDlg() : nullptr;
  return win ? Value(win) : Value();
}

// Every stock code of STOCKS in the order of its index, trailing blanks cut.
std::vector<std::string> StockList() {
  std::vector<std::string> stocks;
  const int area = rt::Select(Value("STOCKS"));
  // With STOCKS not open the list is empty, and StockCheck then refuses every code.
  if (area == 0) return stocks;
  rt::table::AreaScope inStocks(area);
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) stocks.push_back(rt::Trim(FieldOf("STOCK").textOr("")));
  return stocks;
}

// Why the client may not have `stock` in the record being edited (none for
// an add): one line per stock, so that no other record may hold it.
std::optional<std::string> DuplicateStockRefusal(const std::string& stock, long ownRecord) {
  // An ownRecord of 0 matches no record number, so for an add any record holding the code counts
  // as another.
  if (!HeldByAnotherRecord("STOCK", stock, ownRecord)) return std::nullopt;
  return "This client has stock " + rt::AllTrim(stock) + " already: change its figures in that record.";
}

// The record the window edits; none while it adds one.
long EditedRecord(const kpcDEwin& win) { return win.cMode == "edit" ? rt::RecNo() : 0; }

// The typed carry against the rule for the figures typed with it.
std::optional<std::string> CarryCheck(kpcDEwin& win) {
  auto carry = win.aAllGets.array()->get(kCarryField).as<kpcDEget>();
  // A carry field without an engine has no typed value to test, so nothing is refused.
  if (!carry || !carry->hasEngine()) return std::nullopt;
  return CarryRefusal(carry->currentVal().numOr(0), MaxCarry(win.self()));
}

// Checked before a save: the stock typed, then the carry.
std::optional<std::string> SaveRefusal(kpcDEwin& win) {
  // The duplicate test comes first and its refusal is returned at once, so the user sees one
  // reason at a time.
  auto stock = win.aAllGets.array()->get(kStockField).as<kpcDEget>();
  if (stock && stock->hasEngine())
    if (auto refusal = DuplicateStockRefusal(stock->currentVal().textOr(""), EditedRecord(win))) return refusal;
  return CarryCheck(win);
}

std::vector<EntryFieldSpec> StockFields(const std::weak_ptr<kpcDEwin>& weak, const Value& area,
                                        const std::vector<std::string>& stocks) {
  const Value refresh = ValidBlock([](const Value& field, const Value&) { return RefreshMax(WindowOf(field)); });
  const Value stockValid = ValidBlock([stocks](const Value& field, const Value& key) {
    // Max Carry is refreshed before the code is judged, so it follows the typed stock even when
    // the check refuses it. The block holds its own copy of the list because it outlives this
    // call.
    RefreshMax(WindowOf(field));
    return StockCheck(field, key, stocks);
  });
  const Value carryValid = ValidBlock([](const Value& field, const Value&) {
    auto win = WindowOf(field).as<kpcDEwin>();
    const std::optional<std::string> refusal = win ? CarryCheck(*win) : std::nullopt;
    if (refusal) CurrentEntryPrompts().notify({*refusal}, {});
    return !refusal;
  });
  // The rule for the record shown; what is written to it is dropped.
  const Value maxLink(rt::NewBlock([weak](rt::ValueList&) {
    // Only a weak pointer is kept: the window owns its fields and they own this block, so a shared
    // one would keep the window alive for good.
    auto win = weak.lock();
    return Value(MaxCarry(FieldOf("STOCK"), FieldOf("ACE"), FieldOf("CATCH"), win ? Value(win) : Value()));
  }));
  auto field = [&](double row, const char* label, Value link, const char* help) {
    EntryFieldSpec s;
    s.row = row;
    s.label = label;
    s.chars = 10;
    s.help = help;
    s.link = std::move(link);
    return s;
  };
  std::vector<EntryFieldSpec> fields = {
      field(4, "Stock:", rt::FieldWBlock("STOCK", area), "Enter Stock "),
      field(5, "ACE:", rt::FieldWBlock("ACE", area),
            "Enter Total ACE held for balance year (01/10/2008 - 30/09/2009)."),
      field(6, "Catch:", rt::FieldWBlock("CATCH", area), "Enter Catch for the balance year (ending 30/10/03)"),
      field(7, "Carry:", rt::FieldWBlock("CARRY", area),
            "Enter what you require to be carried forward (enter 0 to be paid for it now)."),
      field(8, "TAC ACE:", rt::FieldWBlock("TACACE", area), "Enter TAC ACE held for this stock (usually 0)."),
      field(9, "Max Carry:", maxLink, "The Maximum possible Carry is for information only - you cannot update it."),
  };
  // This picture turns letters to upper case as they are typed, which matters because StockCheck
  // compares codes exactly.
  fields[0].picture = "@!";
  fields[0].valid = stockValid;
  fields[0].pickList = stocks;
  fields[0].listSearch = true;
  fields[1].valid = refresh;
  fields[2].valid = refresh;
  fields[3].valid = carryValid;
  // As a condition for entering TAC ACE, refresh always lets the user in; it is used to bring Max
  // Carry up to date once the carry has been left.
  fields[4].when = refresh;
  return fields;
}

Value TableColumns() {
  return Value(rt::NewArray({TableViewColumn("STOCK", "Stock", 8), TableViewColumn("ACE", "Total ACE", 9),
                             TableViewColumn("CATCH", "   Catch", 9), TableViewColumn("CARRY", "   Carry", 9),
                             TableViewColumn("TACACE", "TAC ACE", 9)}));
}

}  // namespace

bool StockCheck(const Value& oGet, const Value&, const std::vector<std::string>& aStocks) {
  auto field = oGet.as<kpcDEget>();
  if (!field || !field->hasEngine()) return false;
  // StockList cuts trailing blanks too, so a padded "ABC1   " matches "ABC1", while a leading
  // blank still makes the codes differ.
  const std::string typed = rt::Trim(field->currentVal().textOr(""));
  if (std::find(aStocks.begin(), aStocks.end(), typed) == aStocks.end()) return false;
  auto win = field->parentDlg();
  // Without a window the code is judged as for an add, with 0 as the record of its own.
  if (auto refusal = DuplicateStockRefusal(typed, win ? EditedRecord(*win) : 0)) {
    CurrentEntryPrompts().message(*refusal);
    return false;
  }
  return true;
}

bool RefreshMax(const Value& oWin) {
  auto win = oWin.as<kpcDEwin>();
  // A window whose active fields are not yet an array is left as it is.
  if (win && win->aActiveGets.isArray())
    if (auto max = win->aActiveGets.array()->get(kMaxCarryField).as<kpcDEget>()) max->setData();
  return true;
}

std::vector<std::string> ClientChoices() {
  std::vector<std::string> choices;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    const std::string name = FieldOf("LEGALNAME").textOr("");
    // The name is cut and then padded to 25 characters, so names line up: one of 12 gets 13
    // blanks. The FIN must stay in front, because ACECC takes it back from the first 7 characters
    // of the entry.
    choices.push_back(FieldOf("F_FIN").textOr("") + " : " + rt::PadR(name.substr(0, kNameShown), kNameShown));
  }
  return choices;
}

EntryScreen BuildStockWindow(const std::string& client) {
  // Taken while the client's table is current, before StockList selects STOCKS; the fields are
  // bound to this area.
  const Value area(rt::Select());
  EntryScreenSpec spec;
  spec.rows = 12;
  spec.title = "  Stock/ACE/Catch Data Edit for " + client;
  spec.heading = "Stock/ACE/Catch Data Update Window";
  spec.insRow = 10;
  spec.indexButton = true;
  // The codes are read once, so those added to STOCKS while the window is open are not offered or
  // accepted.
  const std::vector<std::string> stocks = StockList();
  spec.fields = [area, stocks](const std::weak_ptr<kpcDEwin>& weak) { return StockFields(weak, area, stocks); };
  EntryVariant variant;
  variant.deleteQuestion = [] { return std::string("Are you sure you want to Delete"); };
  variant.indexChoice = true;
  variant.tableColumns = TableColumns();
  variant.tableTitle = "    Table View - Stock/ACE/Catch File  - (kpTabView)";
  variant.saveRefusal = SaveRefusal;
  return BuildEntryScreen(spec, std::move(variant));
}

void ACECC() {
  RT_PROC("ACECC");
  OpenEntryTables("Entered ACECC");
  const std::vector<std::string> clients = ClientChoices();
  const EntryPrompts prompts = CurrentEntryPrompts();
  // Choices count from 1. A single client is taken without asking, and with none the answer stays
  // 0, the same branch a 0 from the chooser reaches. An answer of 3 uses clients[2].
  int answer = int(clients.size());
  if (answer > 1) answer = prompts.choose(clients, "  Select FIN");
  if (answer == 0) {
    prompts.notify({"Setup FIN first"}, {});
  } else if (auto refusal = OpenClientStockTable(clients[answer - 1].substr(0, kFinWidth))) {
    prompts.message(*refusal);
  } else {
    EntryScreen screen = BuildStockWindow(clients[answer - 1]);
    RunEntryScreen(screen);
  }
  // Reached on every branch, so the tables are closed after a refusal as well. The screen has gone
  // out of scope by then, so it does not outlive the tables it edits.
  rt::DbCloseAll();
}

void RegisterStockWindowProcedures() {
  rt::RegisterProcedure("ACECC", [](rt::ValueList&) {
    ACECC();
    return Value();
  });
}

}  // namespace client
