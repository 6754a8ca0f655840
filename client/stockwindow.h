#pragma once
// ACECC: the stock figures window, where the user keeps one client's stock,
// ACE, catch, carry and TAC ACE figures under the maximum-carry rule.

#include <string>
#include <vector>

#include "client/entryscreen.h"
#include "runtime/core/value.h"

namespace client {

// StockCheck: true when the stock code typed in the field oGet, without
// trailing blanks, is one of aStocks and no other record of the client's
// table (the current work area) holds it; the latter refusal is shown to the
// user, so that a client has one line per stock. nKey is not used.
bool StockCheck(const rt::Value& oGet, const rt::Value& nKey, const std::vector<std::string>& aStocks);

// RefreshMax: the window's Max Carry field shows the rule for what is typed
// so far. Always true.
bool RefreshMax(const rt::Value& oWin);

// The choice of clients from the current CLIENTS work area, in record order:
// the FIN as stored, " : " and the first 25 characters of the legal name.
std::vector<std::string> ClientChoices();

// Builds the stock figures window titled for `client` (an entry of
// ClientChoices) over its stock table, which is open and current.
EntryScreen BuildStockWindow(const std::string& client);

// The window in the calling thread: opens the shared tables, lets the user
// pick the client (none to pick: "Setup FIN first"), prepares and opens its
// stock table, runs the window until it is closed, closes this thread's tables.
void ACECC();

// Registers "ACECC", which the menu, the main window and the imports start in
// a thread of their own.
void RegisterStockWindowProcedures();

}  // namespace client
