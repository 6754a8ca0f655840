#pragma once
// A stock reference table for the record tests: STOCKS.DBF with its index,
// three stocks that may carry 10 % (SNA1, HAK1) or may not (BCO2), and
// one that may carry 0 % (TAR1).

#include <string>

#include "runtime/core/array.h"
#include "runtime/table/tablefunctions.h"

namespace client::testing {

inline void MakeStocks(const std::string& folder) {
  auto f = [](const char* name, const char* type, int width) { return rt::Value(rt::NewArray({name, type, width, 0})); };
  rt::DbCreate(folder + "STOCKS.DBF", rt::Value(rt::NewArray({f("STOCK", "C", 10), f("CANCARRY", "L", 1),
                                                               f("CARRYPC", "N", 2)})));
  rt::DbUseArea(rt::Value(true), {}, folder + "STOCKS", {}, rt::Value(false));
  struct Row {
    const char* stock;
    bool canCarry;
    int percent;
  };
  for (Row r : {Row{"SNA1", true, 10}, Row{"BCO2", false, 10}, Row{"HAK1", true, 10}, Row{"TAR1", true, 0}}) {
    rt::DbAppend();
    rt::FieldPut(1, rt::Value(r.stock));
    rt::FieldPut(2, rt::Value(r.canCarry));
    rt::FieldPut(3, rt::Value(r.percent));
  }
  rt::DbCreateIndex(folder + "stocks", "STOCK");
  rt::DbCloseArea();
}

}  // namespace client::testing
