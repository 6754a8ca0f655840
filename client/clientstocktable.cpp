#include "client/clientstocktable.h"

#include "client/clienttable.h"
#include "client/globals.h"
#include "library/data/sharedtables.h"
#include "runtime/core/value.h"
#include "runtime/os/files.h"
#include "runtime/table/tablefunctions.h"

namespace client {

namespace {

void CloseStockArea() {
  if (rt::Select(rt::Value("ACECC")) == 0) return;
  rt::DbSelectArea(rt::Value("ACECC"));
  rt::DbCloseArea();
}

}  // namespace

std::optional<std::string> OpenClientStockTable(const std::string& fin, const std::function<void()>& prepare) {
  const std::optional<std::string> name = ClientTableName(fin);
  if (!name) return "\"" + fin + "\" is not a 7-digit FIN: it names no stock table.";
  CloseStockArea();
  const std::string table = DataPath() + *name;
  if (!rt::File(table + ".dbf") && !rt::CopyFile(DataPath() + "ACECC.dbf", table + ".dbf"))
    return "The stock table " + *name + ".dbf could not be made from the template ACECC.dbf.";
  if (!NetUse(table, "Excl", "ACECC", 0, "New")) return "The stock table " + *name + ".dbf could not be opened.";
  if (prepare) prepare();
  rt::OrdListClear();
  if (!rt::DbCreateIndex(table, "STOCK")) {
    rt::DbCloseArea();
    return "The index " + *name + rt::OrdBagExt() + " could not be built.";
  }
  rt::DbGoTop();
  return std::nullopt;
}

void ReopenStockTemplate() {
  CloseStockArea();
  NetUse(DataPath() + "ACECC", "Shared", "ACECC", 0, "New");
}

}  // namespace client
