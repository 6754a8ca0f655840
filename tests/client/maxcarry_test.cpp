// The maximum-carry rule and the carry check as tables of cases, and the
// preparation of a client's own stock table.

#include <gtest/gtest.h>

#include <fstream>

#include "client/clientstocktable.h"
#include "client/maxcarry.h"
#include "client/tablecatalogue.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/stockfixtures.h"

namespace client {
namespace {

using rt::Value;

TEST(CarryLimit, TheRuleOnPlainFigures) {
  struct Case {
    double ace, catchFigure;
    bool canCarry;
    double percent, limit;
  };
  // The limit is the smaller of the percentage of ACE and ACE less catch, never below 0. With
  // 1000, 950 and 10 % that is min(100, 50) = 50. The pair 1005 and 1004 sits on either side of
  // the rounding point.
  const Case cases[] = {
      {1000, 300, true, 10, 100},  // 10 % of ACE
      {1000, 950, true, 10, 50},   // the margin is smaller
      {1005, 0, true, 10, 101},    // 100.5 rounds away from zero
      {1004, 0, true, 10, 100},    // 100.4 rounds down
      {1000, 1000, true, 10, 0},   // catch not less than ACE
      {1000, 1200, true, 10, 0},
      {1000, 300, false, 10, 0},   // the stock may not carry
      {1000, 300, true, 0, 0},     // no percentage
      {0, 0, true, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CarryLimit(c.ace, c.catchFigure, c.canCarry, c.percent), c.limit)
        << c.ace << " " << c.catchFigure << " " << c.canCarry << " " << c.percent;
}

TEST(CarryRefusal, NegativeAndAboveTheMaximumAreRefused) {
  struct Case {
    double carry, max;
    const char* refusal;  // nullptr: allowed
  };
  const Case cases[] = {
      {0, 0, nullptr},          {100, 100, nullptr},
      {101, 100, "More than is allowed"}, {1, 0, "More than is allowed"},
      {-1, 100, "A carry cannot be less than 0"}, {-1, 0, "A carry cannot be less than 0"},
  };
  for (const Case& c : cases) {
    // An empty result means the carry is allowed. It is turned into the word "allowed" so that
    // both outcomes are compared as text in one check.
    const auto refusal = CarryRefusal(c.carry, c.max);
    EXPECT_EQ(refusal.value_or("allowed"), c.refusal ? c.refusal : "allowed") << c.carry << " / " << c.max;
  }
}

class StockTablesTest : public testing::DataFolder {};

TEST_F(StockTablesTest, MaxCarryLooksTheStockUpInStocks) {
  testing::MakeStocks(folder());
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "STOCKS", {}, Value(true)));
  // The index goes to the current work area, so it must be added before OTHER is opened. Both
  // areas are opened shared because they use the same file.
  rt::OrdListAdd(folder() + "stocks");
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "STOCKS", Value("OTHER"), Value(true)));
  struct Case {
    const char* stock;
    double ace, catchFigure, max;
  };
  const Case cases[] = {
      {"SNA1", 1000, 300, 100}, {"SNA1      ", 1000, 950, 50}, {"HAK1", 1005, 0, 101},
      {"BCO2", 1000, 300, 0},   // may not carry
      {"TAR1", 1000, 300, 0},   // 0 %
      {"SNA", 1000, 300, 0},    // a part of a code is no code
      {"ZZZ9", 1000, 300, 0},   // not in STOCKS
      {"SNA1", 300, 1000, 0},
  };
  // "SNA1" and its blank-padded form must find the same record, while "SNA" must not match by
  // prefix. In the last case the margin is 300 - 1000 = -700, which gives 0.
  for (const Case& c : cases)
    EXPECT_EQ(MaxCarry(Value(c.stock), Value(c.ace), Value(c.catchFigure)), c.max) << c.stock;
  EXPECT_EQ(rt::Alias(), "OTHER") << "the current work area stays current";
}

TEST_F(StockTablesTest, AClientTableIsMadeFromTheTemplateAndIndexedOnceHeldAlone) {
  kpCheckDbf();
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "ACECC", {}, Value(true)));
  EXPECT_FALSE(OpenClientStockTable("1234567").has_value());
  EXPECT_TRUE(exists("A1234567.dbf"));
  EXPECT_TRUE(exists("A1234567.ntx"));
  EXPECT_EQ(rt::Alias(), "ACECC");
  EXPECT_EQ(rt::Select(Value("ACECC")), rt::Select()) << "one ACECC area: the template's was closed";
  // The codes are appended out of alphabetical order, so a later walk can tell index order from
  // record order.
  for (const char* stock : {"SNA1", "HAK1", "BCO2"}) {
    rt::DbAppend();
    rt::FieldPut(1, Value(stock));
  }
  // The table and its index must be released before the index file is overwritten.
  rt::DbCloseAll();
  // The temporary stream closes at the end of this statement, so the bad contents are on disk
  // before the table is reopened.
  std::ofstream(path("A1234567.ntx"), std::ios::trunc) << "stale";

  // The second call finds an existing table and must keep its three records, replacing only the
  // index.
  EXPECT_FALSE(OpenClientStockTable("1234567").has_value());
  std::vector<std::string> order;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) order.push_back(rt::Trim(rt::FieldGet(1).text()));
  EXPECT_EQ(order, (std::vector<std::string>{"BCO2", "HAK1", "SNA1"})) << "a stale index is rebuilt";
  // A different alias and a shared open are used, so neither a name clash nor the request's own
  // mode explains the refusal.
  EXPECT_FALSE(rt::DbUseArea(Value(true), {}, folder() + "A1234567", Value("AGAIN"), Value(true)))
      << "the table is held exclusive";
}

TEST_F(StockTablesTest, AFinThatIsNotSevenDigitsNamesNoFile) {
  kpCheckDbf();
  // The last two values are seven characters long, so a length check alone would let them through.
  for (const char* fin : {"", "12345", "123456789", "../1234", "12a4567"}) {
    EXPECT_TRUE(OpenClientStockTable(fin).has_value()) << fin;
    EXPECT_FALSE(rt::Used()) << fin;
  }
  // An empty number put into the name pattern would give A.dbf.
  EXPECT_FALSE(exists("A.dbf"));
  EXPECT_FALSE(exists("A12345.dbf"));
}

}  // namespace
}  // namespace client
