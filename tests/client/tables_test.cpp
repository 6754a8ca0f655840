// The tables at start-up: a client's table name, the stock reference table
// built from the reference tables, the indexes built only when missing, and a
// start while another process holds the shared tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "client/clienttable.h"
#include "client/maxcarry.h"
#include "client/tablecatalogue.h"
#include "client/tableopening.h"
#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/stockfixtures.h"
#include "tests/client/tableholder.h"
#include "tests/support/seams.h"

namespace client {
namespace {

using rt::Value;

// Field description in the order DbCreate takes: name, type, width, decimals.
Value F(const char* name, const char* type, int width, int decimals = 0) {
  return rt::NewArray({name, type, width, decimals});
}

// Outer spaces are dropped before the check and "A" is put in front. Length alone is not enough:
// "84001 3", "../../x" and "840012a" all have seven characters and give no name, which keeps path
// parts out of file names.
TEST(ClientTableName, OnlyASevenDigitFinNamesAFile) {
  struct Case {
    const char* fin;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"8400123", "A8400123"},  {" 8400123 ", "A8400123"}, {"84001", std::nullopt},   {"84001234", std::nullopt},
      {"84001 3", std::nullopt}, {"../../x", std::nullopt},  {"", std::nullopt},        {"840012a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ClientTableName(c.fin), c.name) << "'" << c.fin << "'";
}

class TablesTest : public testing::DataFolder {
 protected:
  // The base class goes first. The fixed date decides which TACC rows count, so the expected
  // stocks do not change with the day the test runs. With soft seek on, a failed seek stops at the
  // next higher key, so the tests pass false to DbSeek and go by its result.
  void SetUp() override {
    DataFolder::SetUp();
    rt::testing::FixClock(rt::Date::fromYmd(2026, 12, 14), "09:30:15");
    rt::Set(rt::set::kDeleted, true);
    rt::Set(rt::set::kSoftSeek, true);
  }
  void TearDown() override {
    // Undoes the fixed clock so that it does not reach tests outside this fixture.
    rt::testing::ClearSeams();
    DataFolder::TearDown();
  }
  // Creates `file` and appends `rows`, each the values of the fields in order.
  void table(const std::string& file, std::initializer_list<Value> fields,
             std::initializer_list<std::vector<Value>> rows) {
    // Some tables lie in a subfolder, such as INSTALL/TACCs.dbf, which does not exist yet; a
    // folder already there is no error.
    std::filesystem::create_directories(std::filesystem::path(path(file)).parent_path());
    // A failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_TRUE(rt::DbCreate(path(file), Value(rt::NewArray(fields))));
    ASSERT_TRUE(rt::DbUseArea(true, {}, path(file), {}, false, false));
    for (const auto& row : rows) {
      ASSERT_TRUE(rt::DbAppend());
      // Row values count from 0 but fields from 1. A row shorter than the field list leaves the
      // remaining fields blank.
      for (size_t k = 0; k < row.size(); ++k) rt::FieldPut(int(k) + 1, row[k]);
    }
    rt::DbCloseArea();
  }
  static rt::Date D(int y, int m, int d) { return rt::Date::fromYmd(y, m, d); }
  // STOCKS.DBF's records as "code Y|N percent", in record order.
  std::vector<std::string> stocks() {
    std::vector<std::string> rows;
    // A table that cannot be opened gives an empty list, so the caller's comparison fails and
    // prints it; ASSERT cannot be used in a function that returns a value.
    if (!rt::DbUseArea(true, {}, path("STOCKS.DBF"), {}, true, false)) return rows;
    for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1))
      rows.push_back(rt::AllTrim(rt::FieldGet(1).text()) + (rt::FieldGet(2).logical() ? " Y " : " N ") +
                     std::to_string(int(rt::FieldGet(3).num())));
    rt::DbCloseArea();
    return rows;
  }
  std::filesystem::file_time_type written(const std::string& name) {
    return std::filesystem::last_write_time(path(name));
  }
};

// A stock finds its species by the letters before its number: AAA1 uses AAA. BBB1 rose from 100 to
// 120 and its species starts in month 10 with 10 percent, so it becomes "BBB1 Y 10". AAA1 fell
// from 120 to 100 and gets N, yet keeps its species' 10 percent.
TEST_F(TablesTest, StocksIsBuiltFromTheNewestTaccOfEachStockAndItsSpecies) {
  table("INSTALL/TACCs.dbf", {F("StockCode", "C", 10), F("EffectiveD", "D", 8), F("TACC", "N", 8)},
        {{"AAA1", D(2026, 10, 1), 100}, {"AAA1", D(2025, 10, 1), 120},  // went down: no carry
         {"BBB1", D(2026, 10, 1), 120}, {"BBB1", D(2025, 10, 1), 100},  // went up: the species decides
         {"CCC1", D(2026, 10, 1), 100},                                 // only a future TACC: left out
         {"DDD1", D(2024, 10, 1), 100},                                 // fishing year not from October
         {"EEE1", D(2024, 10, 1), 100},                                 // no under-fishing allowed
         {"ZZZ1", D(2024, 10, 1), 100}});                               // species missing
  table("SPCRef.dbs", {F("s_code", "C", 3), F("MonthStrt", "N", 2), F("UNDERFISH", "N", 3)},
        {{"AAA", 10, 10}, {"BBB", 10, 10}, {"CCC", 10, 10}, {"DDD", 4, 10}, {"EEE", 10, 0}});
  BuildStocks();
  // Only ZZZ1 is reported. CCC1 is left out of the table without a message.
  EXPECT_EQ(firstLines(), (std::vector<std::string>{"Conflict in Ref Files - missing : ZZZ1"}));
  EXPECT_FALSE(exists("tbStocks.dbf")) << "built under a temporary name, then renamed";
  EXPECT_EQ(stocks(), (std::vector<std::string>{"AAA1 N 10", "BBB1 Y 10", "DDD1 N 10", "EEE1 N 0"}));
}

TEST_F(TablesTest, TheSampleReferenceTablesGiveEveryStockTheirSpeciesRule) {
  // copy_file does not create folders, so INSTALL must exist before the copy.
  std::filesystem::create_directory(path("INSTALL"));
  const std::filesystem::path sample = VARNHOLT_SAMPLE_REFERENCE;
  std::filesystem::copy_file(sample / "INSTALL/TACCs.dbf", path("INSTALL/TACCs.dbf"));
  std::filesystem::copy_file(sample / "SPCRef.dbs", path("SPCRef.dbs"));
  BuildStocks();
  // Compared with an empty list instead of testing for emptiness, so that a failure prints the
  // lines that were shown.
  EXPECT_EQ(firstLines(), std::vector<std::string>{}) << "every stock's species is listed";
  EXPECT_EQ(stocks(), (std::vector<std::string>{"BCO5 Y 10", "CRA2 N 10", "GUR1 Y 10", "GUR2 Y 10", "HOK1 Y 10",
                                                "HPB1 N 0", "LIN1 Y 10", "SNA1 Y 10", "SNA2 Y 10", "SNA7 Y 10",
                                                "SNA8 Y 10", "TAR1 Y 10", "TAR2 Y 10", "TRE7 Y 10"}));
}

// Follows the index through three states: absent after kpCheckDbf and tUseDbf(false), built by
// tUseDbf(), then made stale on purpose to show that only tUseDbf(true) brings it up to date.
TEST_F(TablesTest, EveryStartBuildsBothIndexesAfresh) {
  kpCheckDbf();
  ASSERT_FALSE(exists("ACECC.ntx"));
  tUseDbf(false);
  EXPECT_FALSE(exists("ACECC.ntx")) << "tUseDbf(false) builds nothing";
  rt::DbCloseAll();

  tUseDbf();
  ASSERT_TRUE(exists("ACECC.ntx"));
  EXPECT_EQ(rt::Alias(), "CLIENTS");
  rt::DbSelectArea(Value("ACECC"));
  EXPECT_EQ(rt::IndexKey(), "STOCK");
  rt::DbCloseAll();

  // A record the index never saw, as a program that ignores it writes one,
  // in the template and in the stock reference table.
  testing::MakeStocks(folder());
  for (const auto& [table, alias, stock] : {std::tuple{"ACECC.dbf", "ACECC", "SNA1"},
                                            std::tuple{"STOCKS.DBF", "STOCKS", "ZZZ9"}}) {
    // Opened alone and without its index, so the appended key goes into the table only. Neither
    // stock code is in its table beforehand, so a successful seek can only mean the new record.
    ASSERT_TRUE(rt::DbUseArea(true, {}, path(table), {}, false, false));
    ASSERT_TRUE(rt::DbAppend());
    rt::FieldPut(1, Value(stock));
    // Ends the exclusive use; tUseDbf has to open the same table next.
    rt::DbCloseAll();
    tUseDbf(false);
    rt::DbSelectArea(Value(alias));
    EXPECT_FALSE(rt::DbSeek(Value(stock), Value(false))) << alias << ": tUseDbf(false) keeps the index as it is";
    rt::DbCloseAll();
    tUseDbf(true);
    rt::DbSelectArea(Value(alias));
    EXPECT_EQ(rt::IndexKey(), "STOCK") << alias;
    EXPECT_TRUE(rt::DbSeek(Value(stock), Value(false))) << alias << ": an existing index is built afresh";
    rt::DbCloseAll();
  }
}

TEST_F(TablesTest, AStocksTableBuiltAgainFromNewReferenceTablesIsLookedUpByItsOwnIndex) {
  auto references = [&](std::initializer_list<std::vector<Value>> taccs, std::initializer_list<std::vector<Value>> species) {
    // Removing a file that is not there is no error, so the first call works in an empty folder
    // too.
    std::filesystem::remove(path("INSTALL/TACCs.dbf"));
    std::filesystem::remove(path("SPCRef.dbs"));
    table("INSTALL/TACCs.dbf", {F("StockCode", "C", 10), F("EffectiveD", "D", 8), F("TACC", "N", 8)}, taccs);
    table("SPCRef.dbs", {F("s_code", "C", 3), F("MonthStrt", "N", 2), F("UNDERFISH", "N", 3)}, species);
  };
  references({{"ZZZ1", D(2024, 10, 1), 100}}, {{"ZZZ", 10, 10}});
  kpCheckDbf();
  tUseDbf();
  // 10 percent of 1000 is 100. After the rebuild the same amounts give 200 for AAA1 at 20 percent,
  // 50 for BBB1 at 5 percent, and 0 for ZZZ1, which is no longer listed.
  EXPECT_EQ(MaxCarry(Value("ZZZ1"), Value(1000), Value(300)), 100);
  rt::DbCloseAll();

  // Only the table is deleted, so that kpCheckDbf builds it again. An index kept from the first
  // round would still lead ZZZ1 to record 1, which now belongs to AAA1.
  std::filesystem::remove(path("STOCKS.DBF"));
  references({{"AAA1", D(2024, 10, 1), 100}, {"BBB1", D(2024, 10, 1), 100}}, {{"AAA", 10, 20}, {"BBB", 10, 5}});
  kpCheckDbf();
  tUseDbf();
  EXPECT_EQ(MaxCarry(Value("AAA1"), Value(1000), Value(300)), 200);
  EXPECT_EQ(MaxCarry(Value("BBB1"), Value(1000), Value(300)), 50);
  EXPECT_EQ(MaxCarry(Value("ZZZ1"), Value(1000), Value(300)), 0);
  rt::DbSelectArea(Value("STOCKS"));
  EXPECT_TRUE(rt::DbSeek(Value("BBB1"), Value(false)));
  EXPECT_FALSE(rt::DbSeek(Value("ZZZ1"), Value(false)));
  rt::DbCloseAll();
}

TEST_F(TablesTest, ADamagedIndexIsReportedWhileHeldAndRebuiltWhenAlone) {
  kpCheckDbf();
  tUseDbf();
  rt::DbCloseAll();
  // Drops what the preparation reported, so the count below covers only the tUseDbf call made
  // while the table is held.
  boxes.clear();
  {
    // The temporary stream closes at the end of this statement, so the damaged bytes are on disk
    // before the holder starts and tUseDbf reads them.
    std::ofstream(path("ACECC.ntx"), std::ios::binary | std::ios::trunc) << std::string(1024, 'x');
    // The constructor returns once the other process reports ready, and the destructor waits for
    // it to end. The block therefore decides exactly when the table is held and when it is free
    // for the rebuild.
    testing::Holder template_(path("ACECC.dbf"));
    tUseDbf();
    EXPECT_EQ(rt::Alias(), "CLIENTS") << "every shared table is open";
    ASSERT_EQ(firstLines().size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the reason after the colon is left open.
    EXPECT_EQ(firstLines()[0].rfind("The index ACECC.ntx cannot be used: ", 0), 0u) << firstLines()[0];
    rt::DbCloseAll();
  }
  boxes.clear();
  tUseDbf();
  EXPECT_TRUE(boxes.empty());
  rt::DbSelectArea(Value("ACECC"));
  EXPECT_EQ(rt::IndexKey(), "STOCK");
  rt::DbCloseAll();
}

TEST_F(TablesTest, AnUpgradedTemplateLosesItsOldIndexAndGetsANewOne) {
  // Two fields only, so kpCheckDbf has something to upgrade. The clients table is made by hand
  // because tUseDbf runs here before kpCheckDbf has created it.
  table("ACECC.dbf", {F("STOCK", "C", 10), F("ACE", "N", 8)}, {{"SNA1", 5}, {"BCO2", 7}});
  kpMakeDbf("Clients", path("CLIENTS.dbf"));
  tUseDbf();
  rt::DbCloseAll();
  ASSERT_TRUE(exists("ACECC.ntx"));
  kpCheckDbf();
  EXPECT_FALSE(exists("ACECC.ntx")) << "it pointed into the table before the upgrade";
  tUseDbf();
  rt::DbSelectArea(Value("ACECC"));
  std::vector<std::string> stocks;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) stocks.push_back(rt::AllTrim(rt::FieldGet(1).text()));
  // The rows were added as SNA1, BCO2. Reading them as BCO2, SNA1 shows that the new index sets
  // the order and that both records survived the upgrade.
  EXPECT_EQ(stocks, (std::vector<std::string>{"BCO2", "SNA1"}));
}

TEST_F(TablesTest, AStartWhileAnotherProcessHoldsTheTablesDoesNotWaitForIt) {
  kpCheckDbf();
  tUseDbf();
  rt::DbCloseAll();
  boxes.clear();
  // Read once the tables are closed, so an unchanged time later proves that the held template's
  // index was not rebuilt.
  auto built = written("ACECC.ntx");
  // Three processes, each with one table open in shared mode until the test ends.
  testing::Holder template_(path("ACECC.dbf")), clients(path("CLIENTS.dbf")), config(path("config.dbf"));

  kpCheckDbf();
  tUseDbf();
  EXPECT_EQ(rt::Alias(), "CLIENTS") << "every shared table is open";
  EXPECT_EQ(written("ACECC.ntx"), built);
  // The one box concerns the absent reference tables; the held tables themselves must cause none.
  EXPECT_EQ(firstLines(), (std::vector<std::string>{"Stock reference tables not found:"}));
  rt::DbCloseAll();
}

}  // namespace
}  // namespace client
