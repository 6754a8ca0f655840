#include "client/clientstocktable.h"

#include "client/clienttable.h"
#include "client/globals.h"
#include "library/data/sharedtables.h"
#include "runtime/core/text.h"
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

// Missing, or empty: what a power loss can leave of a table made just before
// its run committed. Either holds nothing to keep.
bool NeedsTemplate(const std::string& dbf) {
  const std::vector<rt::os::DirEntry> found = rt::os::ListDirectory(dbf);
  return found.empty() || found.front().size == 0;
}

}  // namespace

std::optional<std::string> OpenClientStockTable(const std::string& fin, const std::function<void()>& prepare) {
  const std::optional<std::string> name = ClientTableName(fin);
  if (!name) return "\"" + fin + "\" is not a 7-digit FIN: it names no stock table.";
  CloseStockArea();
  const std::string table = DataPath() + *name;
  if (NeedsTemplate(table + ".dbf") && !rt::CopyFile(DataPath() + "ACECC.dbf", table + ".dbf"))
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

std::optional<std::string> MoveClientStockTable(const std::string& fromFin, const std::string& toFin) {
  const std::optional<std::string> from = ClientTableName(fromFin), to = ClientTableName(toFin);
  if (!from || !to || *from == *to) return std::nullopt;
  const std::string source = DataPath() + *from, target = DataPath() + *to;
  const std::string index = rt::OrdBagExt();
  const std::string keep = "The FIN stays " + rt::AllTrim(fromFin) + ": ";
  // Figures left under the new FIN would become this client's, whether or not it has its own.
  if (rt::File(target + ".dbf"))
    return keep + "stock figures of FIN " + rt::AllTrim(toFin) + " exist already (" + *to + ".dbf).";
  if (!rt::File(source + ".dbf")) return std::nullopt;  // no figures to move
  // The rename itself refuses a table that anyone has open, and a target that
  // appeared meanwhile.
  if (rt::FRename(source + ".dbf", target + ".dbf") != 0)
    return keep + "its stock figures (" + *from + ".dbf) are in use or cannot be moved. Please try again later.";
  if (rt::File(source + index) && !rt::FRenameReplacing(source + index, target + index)) {
    rt::FRename(target + ".dbf", source + ".dbf");
    return keep + "the index " + *from + index + " is in use or cannot be moved. Please try again later.";
  }
  return std::nullopt;
}

void ReopenStockTemplate() {
  CloseStockArea();
  NetUse(DataPath() + "ACECC", "Shared", "ACECC", 0, "New");
}

}  // namespace client
