#pragma once
// Small tables for the data tests, made in the current folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/table/tablefunctions.h"

namespace libtest {

struct FieldSpec {
  const char* name;
  const char* type;
  int width;
  int decimals = 0;
};

// Creates `file` with `fields` and one record per entry of `firstFieldValues`
// (the first field's value; the others stay blank). No area stays open.
inline void MakeTable(const std::string& file, const std::vector<FieldSpec>& fields,
                      const std::vector<rt::Value>& firstFieldValues = {}) {
  rt::ArrayPtr rows = rt::NewArray();
  for (const FieldSpec& f : fields) {
    rows->items.emplace_back(rt::NewArray({rt::Value(f.name), rt::Value(f.type), rt::Value(f.width),
                                           rt::Value(f.decimals)}));
  }
  ASSERT_TRUE(rt::DbCreate(file, rt::Value(rows)));
  ASSERT_TRUE(rt::DbUseArea(rt::Value(true), {}, file, rt::Value("MAKER"), rt::Value(false)));
  for (const rt::Value& value : firstFieldValues) {
    rt::DbAppend();
    rt::FieldPut(1, value);
  }
  rt::DbCloseArea();
}

// The first field of every record of `file`, in record order.
inline std::vector<rt::Value> FirstFields(const std::string& file, int field = 1) {
  std::vector<rt::Value> values;
  int before = rt::Select();
  EXPECT_TRUE(rt::DbUseArea(rt::Value(true), {}, file, rt::Value("READER"), rt::Value(true)));
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) values.push_back(rt::FieldGet(field));
  rt::DbCloseArea();
  rt::DbSelectArea(rt::Value(before));
  return values;
}

}  // namespace libtest
