#include "runtime/table/replacefile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "runtime/table/tablefault.h"
#include "tests/runtime/os/fulldisk.h"

namespace rt::table {
namespace {

// A table rewritten on a full disk fails with the full disk's code of every
// other failure of the engine, 112, names the cause, and the old table stays whole.
TEST(ReplaceFileTest, FullDiskKeepsTheOldTable) {
  std::string result = rt::testing::OnFullDisk(
      [](const std::string& folder) { std::ofstream(folder + "/stocks.dbf") << "old table"; },
      [](const std::string& folder) {
        std::string outcome = "replaced";
        try {
          ReplaceFile(folder + "/stocks.dbf", std::string(rt::testing::kMoreThanTheDiskHolds, 'n'), "Table",
                      gen::kWrite);
        } catch (const TableFault& fault) {
          outcome = fault.error->description + " " + std::to_string(fault.error->genCode) + " " +
                    std::to_string(fault.error->osCode);
        }
        return outcome + "; " + rt::testing::FileText(folder + "/stocks.dbf") + "; " +
               rt::testing::EntriesBesideFiller(folder);
      });
  EXPECT_EQ(result, "Table cannot be written: No space left on device " + std::to_string(gen::kWrite) +
                        " 112; old table; stocks.dbf");
}

}  // namespace
}  // namespace rt::table
