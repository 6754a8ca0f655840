#include "client/vornimport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"

namespace client {

void PrintTo(const VornStock& s, std::ostream* out) {
  *out << "{\"" << s.code << "\", " << s.ace << ", " << s.catchFigure << ", " << s.tacAce << "}";
}

namespace {

using rt::Value;

// Writes `file` with the independent writer; each row is
// "YYYY-MM-DD|F_FINQRN|S_CODE|BASEAREA|S_AREA|Q_TRANS|Q_KILOS|AINSEASON".
void WriteLfrace(const std::string& file, const std::vector<std::string>& rows) {
  std::string command = "/usr/bin/python3 -W ignore " VARNHOLT_LFRACE_SCRIPT " '" + file + "'";
  for (const auto& row : rows) command += " '" + row + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(VornFolder, TrailingBlanksGoAndABackslashEndsIt) {
  const struct {
    const char* answer;
    const char* folder;
  } cases[] = {{"c:\\vorn\\     ", "c:\\vorn\\"}, {"vorn", "vorn\\"}, {" data/vorn  ", " data/vorn\\"}, {" ", "\\"}};
  for (const auto& c : cases) EXPECT_EQ(VornFolder(c.answer), c.folder) << c.answer;
}

class VornRows : public testing::DataFolder {};

TEST_F(VornRows, TakenRowsAddUpPerClientAndStockByTheirTransactionCode) {
  WriteLfrace(path("LFRACE.DBF"), {
                                      "2008-10-01|1234567|SNA|1||A|100|T",
                                      "2008-10-01|1234567|SNA|1||U|50.5|F",  // adds up; not in season
                                      "2008-10-01|1234567|TAR|    |2|S|30|T",  // blank BASEAREA: S_AREA
                                      "2008-10-01|1234567|TAR||2|C|12|T",      // catch only
                                      "2008-10-01|1234567|CR|A2||I|5|F",       // S_CODE's blank stays
                                      "2008-10-01|1234567|BCO| 2 |9|X|40|T",   // unknown code: entry only
                                      "2007-10-01|1234567|SNA|1||A|999|T",     // another year
                                      "2008-10-01|123456|SNA|1||A|999|T",      // no client's FIN exactly
                                      "2008-10-01|9999999|SNA|1||A|999|T",
                                      "2008-10-01|7654321|SNA|1||B|7|T",
                                      "2008-10-01|1234567|HAK|1||S|4|F",
                                  });
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}, {"7654321", {}}, {"1234567", {}}, {"1111111", {}}};
  ASSERT_EQ(SumVornRows(clients), std::nullopt);
  EXPECT_EQ(clients[0].stocks, (std::vector<VornStock>{{"SNA1", 150.5, 0, 100},
                                                       {"TAR2", -30, 12, -30},
                                                       {"CR A2", 5, 0, 0},
                                                       {"BCO2", 0, 0, 0},
                                                       {"HAK1", -4, 0, 0}}));
  EXPECT_EQ(clients[1].stocks, (std::vector<VornStock>{{"SNA1", 7, 0, 7}}));
  EXPECT_TRUE(clients[2].stocks.empty()) << "a FIN met twice gathers its rows in its first entry";
  EXPECT_TRUE(clients[3].stocks.empty());
}

TEST_F(VornRows, ATableWithoutAFieldTheImportReadsIsNamed) {
  auto field = [](const char* name, const char* type, int width) { return Value(rt::NewArray({name, type, width, 0})); };
  ASSERT_TRUE(rt::DbCreate(folder() + "LFRACE.DBF", Value(rt::NewArray({field("QYEAR", "D", 8),
                                                                        field("F_FINQRN", "C", 7)}))));
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, folder() + "LFRACE", Value("LFRACE"), Value(true)));
  std::vector<VornClient> clients = {{"1234567", {}}};
  EXPECT_EQ(SumVornRows(clients), "S_CODE");
}

}  // namespace
}  // namespace client
