#pragma once
// What the grid tests share: the tables they browse, built in a fresh folder,
// and the expected order of records worked out without the table engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/testfolder.h"

namespace gridtest {

using rt::Value;

constexpr long kRecords = 10000;

// NAME of record i of the big table: an index order unlike the record order.
inline std::string NameOf(long i) {
  char name[16];
  std::snprintf(name, sizeof name, "N%05ld", (i * 7919) % kRecords);
  return name;
}
// Every 10th record is deleted; the filter hides NUM (= i) divisible by 3.
inline bool Visible(long i) { return i % 10 != 0 && i % 3 != 0; }

// The records a view of the big table shows, in index order.
inline std::vector<long> ExpectedOrder() {
  std::vector<long> order;
  for (long i = 1; i <= kRecords; ++i)
    if (Visible(i)) order.push_back(i);
  std::ranges::sort(order, [](long a, long b) { return NameOf(a) < NameOf(b); });
  return order;
}

inline Value Block(std::function<Value()> fn) {
  return Value(rt::NewBlock([fn = std::move(fn)](rt::ValueList&) { return fn(); }));
}

inline Value Row(const char* name, const char* type, int width, int decimals) {
  return Value(rt::NewArray({name, type, width, decimals}));
}

// Creates `file` with `fields` and `n` records filled by `fill(i)`, which
// runs with the new record current. Runtime thread.
inline void CreateTable(const std::string& file, const Value& fields, long n, const std::function<void(long)>& fill) {
  ASSERT_TRUE(rt::DbCreate(file, fields));
  ASSERT_TRUE(rt::DbUseArea(true, {}, file, "BUILD", false, false));
  for (long i = 1; i <= n; ++i) {
    rt::DbAppend();
    fill(i);
  }
  rt::DbCloseArea();
}

// The big table BR: NAME C8, NUM N8, indexed on NAME, every 10th record
// deleted; opened shared under "BR" with deleted records hidden and the
// filter set. Runtime thread.
inline void OpenBigTable() {
  CreateTable("br.dbf", Value(rt::NewArray({Row("NAME", "C", 8, 0), Row("NUM", "N", 8, 0)})), kRecords, [](long i) {
    rt::FieldPut(1, Value(NameOf(i)));
    rt::FieldPut(2, Value(i));
    if (i % 10 == 0) rt::DbDelete();
  });
  ASSERT_TRUE(rt::DbUseArea(true, {}, "br.dbf", "BR", false, false));
  ASSERT_TRUE(rt::DbCreateIndex("br", "NAME"));
  rt::DbCloseArea();
  ASSERT_TRUE(rt::DbUseArea(true, {}, "br.dbf", "BR", true, false));
  ASSERT_TRUE(rt::OrdListAdd("br"));
  rt::Set(rt::set::kDeleted, Value(true));
  rt::DbSetFilter(Block([] { return Value(static_cast<long>(rt::FieldGet(2).num()) % 3 != 0); }), "NUM % 3 <> 0");
  rt::DbGoTop();
}

// A small table STOCK: STOCK C10, ACE N10, NOTE C20 with `n` records
// ("S01" ..., ACE 10 x i), opened shared under `alias`. Runtime thread.
inline void OpenStockTable(const std::string& file, const std::string& alias, long n) {
  CreateTable(file,
              Value(rt::NewArray({Row("STOCK", "C", 10, 0), Row("ACE", "N", 10, 0), Row("NOTE", "C", 20, 0)})), n,
              [](long i) {
                char stock[8];
                std::snprintf(stock, sizeof stock, "S%02ld", i);
                rt::FieldPut(1, Value(stock));
                rt::FieldPut(2, Value(10 * i));
                rt::FieldPut(3, Value("note " + std::to_string(i)));
              });
  ASSERT_TRUE(rt::DbUseArea(true, {}, file, alias, true, false));
}

inline void CloseTables() {
  rt::DbCloseAll();
  rt::Set(rt::set::kDeleted, Value(false));
}

// The record number of the work area `alias`, the current area left as it is.
inline long RecNoOf(const std::string& alias) {
  const int previous = rt::Select();
  rt::DbSelectArea(Value(alias));
  const long record = rt::RecNo();
  rt::DbSelectArea(Value(previous));
  return record;
}

}  // namespace gridtest
