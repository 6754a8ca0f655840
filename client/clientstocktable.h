#pragma once
// Preparing a client's own stock table for use: "A" + the FIN in the data
// folder, copied from the ACECC template when missing or empty, opened exclusive
// under the alias ACECC and indexed on STOCK. The index is built only once
// the table is held alone, so an index another copy of the program has open
// is never written over.

#include <functional>
#include <optional>
#include <string>

namespace client {

// Closes this thread's ACECC work area and opens the client's table in its
// place (made from the template when missing or empty), in a new work area, waiting (NetUse, no time limit) while another
// thread or copy holds it; `prepare` (when given) runs on the open table,
// then the STOCK index is rebuilt and controls the order. Returns the reason
// when the table can't be had (a FIN that is not 7 digits names no file; a
// failed copy or open); ACECC is then not open.
std::optional<std::string> OpenClientStockTable(const std::string& fin,
                                                const std::function<void()>& prepare = {});

// Moves the stock table of the client `fromFin` (its .dbf and index) to the
// name of `toFin`, as a client's FIN changes. Refused, with the reason and
// nothing moved, when a table of `toFin` exists already (even for a client
// without a table of its own) or another window or copy of the program has
// the table open. Otherwise nothing to move (no table, or a FIN that names
// none) is no refusal.
std::optional<std::string> MoveClientStockTable(const std::string& fromFin, const std::string& toFin);

// Closes this thread's ACECC work area, whatever it holds, and opens the
// ACECC template shared in a new one under that alias (NetUse, no time
// limit): how a run that worked on client tables leaves the thread.
void ReopenStockTemplate();

}  // namespace client
