#include "library/util/problemreports.h"

#include <gtest/gtest.h>


#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/table/tablefunctions.h"
#include "tests/library/testfolder.h"
#include "tests/support/golden.h"
#include "tests/support/seams.h"

namespace {

using libtest::ReadAll;
using rt::Value;

class ProblemReportTest : public rt::testing::FixedMachine {
 protected:
  libtest::TempFolder dir_{"problemreports"};
};

std::string StackFromCaller() {
  rt::ProcFrame report("REPORTER", 7);
  return MyStack();
}

TEST_F(ProblemReportTest, MyStackListsTheCallersCallers) {
  rt::ProcFrame outer("MAIN", 12);
  rt::ProcFrame inner("SAVEFILE  ", 40);
  EXPECT_EQ(StackFromCaller(), "  :Called from SAVEFILE(40)  \r\n  :Called from MAIN(12)  \r\n");
  EXPECT_EQ(MyStack(), "  :Called from MAIN(12)  \r\n") << "from the test body the caller is SAVEFILE";
}

TEST_F(ProblemReportTest, MyErrMsgAppendsTheGoldenReport) {
  rt::ProcFrame outer("MAIN", 12);
  rt::ProcFrame caller("MYFILEWRITE", 88);
  MyErrMsg(Value("Write of NOTES.TXT aborted"));
  MyErrMsg(Value(5));
  EXPECT_GOLDEN(ReadAll(dir_ / "VERUVERE.ZID"), "util/problem_report.txt");
}

TEST_F(ProblemReportTest, MyErrMsgListsTheOpenTablesAndKeepsTheCurrentArea) {
  Value rows(rt::NewArray({Value(rt::NewArray({Value("NAME"), Value("C"), Value(10), Value(0)}))}));
  ASSERT_TRUE(rt::DbCreate("customer", rows));
  ASSERT_TRUE(rt::DbCreate("orders", rows));
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "customer", Value("CUSTOMERS_ALL")));
  rt::DbAppend();
  rt::DbAppend();
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, "orders"));
  rt::DbSelectArea(Value(1));
  MyErrMsg(Value("x"));
  EXPECT_EQ(rt::Select(), 1);
  rt::DbCloseAll();
  std::string report = ReadAll(dir_ / "VERUVERE.ZID");
  EXPECT_NE(report.find("\r\nActive Databases CUSTOMERS_ALL\r\n"), std::string::npos);
  EXPECT_NE(report.find("Lastrec\r\n1 CUSTOMERS_AL 2 2\r\n2 ORDERS       1 0\r\n"), std::string::npos)
      << report;
}

TEST_F(ProblemReportTest, ErrLogWritesValuesAndTheChain) {
  rt::ProcFrame outer("MAIN", 12);
  rt::ProcFrame caller("IMPORT", 30);
  ErrLog({Value("x"), Value(12), Value(rt::NewArray({Value(1), Value(2)}))});
  ErrLog({});
  EXPECT_EQ(ReadAll(dir_ / "Varnholt.PRN"),
            "14/12/26 09:30:15 agent  Error:\r\n x\r\n 12\r\n 1, 2, \r\nCalled From  MAIN(12)\r\n\r\n"
            "14/12/26 09:30:15 agent  UnKnown Error Type:\r\nCalled From  MAIN(12)\r\n\r\n");
}

}  // namespace
