#include <gtest/gtest.h>

#include "runtime/core/procedures.h"

namespace rt {
namespace {

TEST(Procedures, FoundWithoutRegardToCaseAndSafeToReplace) {
  RegisterProcedure("SetupFINs", [](ValueList&) { return Value(1); });
  const Procedure* first = FindProcedure("SETUPFINS");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsProcedure("setupfins"));
  EXPECT_FALSE(IsProcedure("SetupFIN"));

  RegisterProcedure("setupfins", [](ValueList&) { return Value(2); });
  ValueList args;
  EXPECT_EQ((*FindProcedure("SetupFINs"))(args), Value(2));
  EXPECT_EQ((*first)(args), Value(1));  // a caller that found the old one can still run it
}

}  // namespace
}  // namespace rt
