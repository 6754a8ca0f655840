// A data folder as the program leaves it after a first start, for the
// benchmarks that run the program's windows: every table and index made,
// with `clients` clients in CLIENTS, each with a stock table of 20 stocks,
// and the reference stocks `stocks` in STOCKS.

#pragma once

#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "client/tablecatalogue.h"
#include "client/tableopening.h"
#include "runtime/core/array.h"
#include "runtime/core/memvar.h"
#include "runtime/table/tablefunctions.h"

namespace bench {

// An empty folder of this process's own under the temporary folder, made the
// current folder: the program's data folder is the current one.
inline std::filesystem::path EnterFreshFolder(const std::string& name) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  return folder;
}

// `folder` ends in a slash; it becomes cDatapath.
inline void MakeClientFolder(const std::string& folder, int clients, const std::vector<std::string>& stocks = {}) {
  rt::DeclarePublic("cDatapath");
  rt::MemvarPut("cDatapath", rt::Value(folder));
  auto field = [](const char* name, const char* type, int width) { return rt::Value(rt::NewArray({name, type, width, 0})); };
  rt::DbCreate(folder + "STOCKS.DBF",
               rt::Value(rt::NewArray({field("STOCK", "C", 10), field("CANCARRY", "L", 1), field("CARRYPC", "N", 2)})));
  rt::DbUseArea(true, {}, folder + "STOCKS.DBF", {}, false, false);
  for (const std::string& stock : stocks) {
    rt::DbAppend();
    rt::FieldPut(1, rt::Value(stock));
  }
  rt::DbCloseAll();
  client::kpCheckDbf();
  client::tUseDbf();
  rt::DbCloseAll();
  rt::DbUseArea(true, {}, folder + "CLIENTS.dbf", {}, false, false);
  for (int n = 0; n < clients; ++n) {
    std::string fin = std::to_string(8400000 + n);
    rt::DbAppend();
    rt::FieldPut(1, rt::Value(fin));
    rt::FieldPut(2, rt::Value("Client " + fin));
    std::string table = folder + "A" + fin + ".dbf";
    std::filesystem::copy_file(folder + "ACECC.dbf", table);
    rt::DbUseArea(true, {}, table, {}, false, false);
    for (int s = 0; s < 20; ++s) {
      rt::DbAppend();
      rt::FieldPut(1, rt::Value("STK" + std::to_string(s)));
      rt::FieldPut(2, rt::Value(1000 + s));
    }
    rt::DbCloseArea();
    rt::DbSelectArea(rt::Value("CLIENTS"));
  }
  rt::DbCloseAll();
}

}  // namespace bench
