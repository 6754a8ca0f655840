#pragma once
// The tables a data-exchange run finds in the GUI thread: the start-up check
// run on the data folder (with a stock reference table), then STOCKS, the
// ACECC template and CLIENTS open shared as at start, CLIENTS holding
// `clients` in record order.

#include <string>
#include <vector>

#include "client/clientchoice.h"
#include "client/tablecatalogue.h"
#include "client/tableopening.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/stockfixtures.h"

namespace client::testing {

inline void OpenExchangeTables(const std::string& folder, const std::vector<ClientName>& clients) {
  MakeStocks(folder);
  kpCheckDbf();
  tUseDbf(rt::Value(false));
  rt::DbSelectArea(rt::Value("Clients"));
  for (const ClientName& client : clients) {
    rt::DbAppend();
    rt::FieldPut(rt::FieldPos("F_FIN"), rt::Value(client.fin));
    rt::FieldPut(rt::FieldPos("LEGALNAME"), rt::Value(client.legalName));
  }
  rt::DbUnlock();
}

}  // namespace client::testing
