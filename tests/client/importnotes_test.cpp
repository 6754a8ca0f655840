#include "client/importnotes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "library/util/textfiles.h"
#include "tests/client/datafolder.h"
#include "tests/support/golden.h"

namespace client {
namespace {

TEST(ImportCarry, HeldToTheCatchLeftAndATenthOfTheAce) {
  const struct {
    double ace, catchFigure, carry, expected;
  } cases[] = {{1000, 900, 500, 100}, {1000, 0, 500, 100}, {1000, 0, 80, 80}, {25, 0, 10, 3},
               {15, 0, 9, 2},         {14, 0, 9, 1},       {5, 0, 3, 1},       {4, 0, 3, 0},
               {1000, 1200, 50, 0},   {1000, 0, -5, 0},    {1000, 0, 0, 0},    {1000, 0, 150, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(ImportCarry(c.ace, c.catchFigure, c.carry), c.expected) << c.ace << " " << c.catchFigure << " " << c.carry;
}

TEST(WarningLine, StockThenThreeGroupedFiguresUnderTheHeading) {
  const std::string line = WarningLine("SNA1      ", 12345, 1000, 0);
  EXPECT_EQ(line, "SNA1            12,345       1,000           0");
  EXPECT_EQ(line.size(), std::string(kWarningHeading).size());
}

const rt::Date kMade = rt::Date::fromYmd(2008, 12, 13);

TEST(NotesBlock, VornRunOfTwoClientsTheFirstWithAnUntouchedRecord) {
  const std::vector<NotUpdatedEntry> entries = {{"1234567", {WarningLine("SNA1      ", 12345, 1000, 0)}, ""},
                                                {"7654321", {}, ""}};
  EXPECT_EQ(NotesBlock(ImportKind::Vorn, "c:\\vorn\\", entries, kMade, "14:05:33"),
            "\r\n13/12/2008 14:05:33 Update data from Vorn: c:\\vorn\\\r\n"
            "Some items not updated for 1234567\r\n"
            "Stock              ACE       Catch       Carry\r\n"
            "SNA1            12,345       1,000           0\r\n"
            "\r\n");
}

class UpdateNotes : public testing::DataFolder {};

TEST_F(UpdateNotes, RunsOfTheThreeImportsAppendedByteForByte) {
  const std::string untouched = WarningLine("TAR1      ", 0, 250, 0);
  const struct {
    ImportKind kind;
    std::string source;
    std::vector<NotUpdatedEntry> entries;
  } runs[] = {
      {ImportKind::Vorn, "/home/agent/vorn/", {{"1234567", {untouched}, ""}, {"7654321", {}, ""}}},
      {ImportKind::FishServe, "", {{"1234567", {untouched}, "/d/one.csv"}, {"7654321", {}, "/d/two.csv"}}},
      {ImportKind::Spreadsheet, "", {{"7654321", {}, "/d/sheet.csv"}, {"1234567", {untouched}, "/d/s2.csv"}}},
  };
  std::string file = path("UpdNotes.TXT");
  for (const auto& run : runs)
    ASSERT_TRUE(MyFileAppend(file, NotesBlock(run.kind, run.source, run.entries, kMade, "14:05:33")));
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_GOLDEN(bytes.str(), "client/UpdNotes.TXT");
}

TEST_F(UpdateNotes, NotUpdatedListWrittenByteForByte) {
  ASSERT_TRUE(WriteNotUpdated({{"1234567", "SNA1      ", 12345, 1000, 0, 12000},
                               {"7654321", "TAR1, \"x\"", 0, 250, -40, 0}}));
  std::ifstream in(path("NotUpdated.csv"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_GOLDEN(bytes.str(), "client/NotUpdated.csv");
}

TEST_F(UpdateNotes, NotUpdatedListReplacesAnEarlierOneWithoutAQuestion) {
  {
    std::ofstream earlier(path("notupdated.csv"), std::ios::binary);
    earlier << "an earlier run's list, longer than this one's\r\n";
  }
  ASSERT_TRUE(WriteNotUpdated({{"1234567", "SNA1", 5, 0, 0, 0}}));
  EXPECT_FALSE(exists("notupdated.csv")) << "the earlier list, found without regard to case, is gone";
  std::ifstream in(path("NotUpdated.csv"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), "\"Things not updated\"\r\n\"\"\r\n\"FIN\",\"Stock\",\"ACE\",\"Catch\",\"Carry\",\"TAC ACE\"\r\n"
                         "\"1234567\",\"SNA1\",5,0,0,0\r\n");
  EXPECT_EQ(firstLines(), std::vector<std::string>{"Start Excel with NotUpdated.csv"}) << "only the offer to open it";
}

}  // namespace
}  // namespace client
