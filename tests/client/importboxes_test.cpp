// An import's questions and warnings in the real Notify boxes, answered by
// keys offscreen.

#include <gtest/gtest.h>

#include "client/fishserveimport.h"
#include "client/spreadsheetimport.h"
#include "library/popups/popupprompts.h"
#include "tests/client/importfolder.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"

namespace client {
namespace {

using popups::testing::AwaitShownText;
using popups::testing::Driver;
using popups::testing::SaveShot;
using popups::testing::TypeInto;

using ImportBoxes = testing::ImportFolder;

TEST_F(ImportBoxes, AddTheClientKeepItsDataAndReadTheWarning) {
  storeStocks("1234567", {{"GUR1", 0, 40, 0}, {"SNA1", 100, 500, 0}});
  chosen = {file("report.csv", testing::FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,700\r\n"))};
  rt::gui::testing::RunScenario([this] {
    testing::OpenExchangeTables(folder(), {});
    UsePopupPrompts();
    Driver user([] {
      EXPECT_TRUE(AwaitShownText("Choose Option", "FIN :1234567 not set up"));
      TypeInto("Choose Option", {{Qt::Key_A}});
      EXPECT_TRUE(AwaitShownText("Choose Option", "Existing data in file"));
      TypeInto("Choose Option", {{Qt::Key_Escape}});
      EXPECT_TRUE(AwaitShownText("Message Alert", "WARNING - Some items not updated for 1234567"));
      EXPECT_TRUE(SaveShot("Message Alert", VARNHOLT_BUILD_DIR "/import_warning.png"));
      TypeInto("Message Alert", {{Qt::Key_Return}});
    });
    FishServeData();
    rt::DbCloseAll();
  });
  EXPECT_EQ(stockRecords("1234567"), (std::vector<std::string>{"GUR1 0 40 0 0 F", "SNA1 1000 700 0 30 T"}));
  EXPECT_NE(read("UpdNotes.TXT").find("GUR1                 0          40           0\r\n"), std::string::npos);
  EXPECT_EQ(stockWindowStarts(1), 1);
}

TEST_F(ImportBoxes, TwoSheetsChosenInTheFileDialog) {
  storeClient("8765432", "Southern Quota Ltd");
  storeClient("8456789", "Northern Catch Company");
  file("one.csv", testing::SheetText("8765432", "SNA1,1000,0\r\nHAK1,5,0\r\n"));
  file("two.csv", testing::SheetText("8456789", "HAK1,10,1\r\nSNA1,1,0\r\n"));
  useFileDialog();
  rt::gui::testing::RunScenario([this] {
    testing::OpenExchangeTables(folder(), {});
    UsePopupPrompts();
    Driver user([] {
      EXPECT_TRUE(popups::testing::AwaitFocusIn("Select CSV File from Spreadsheet"));
      popups::testing::TypeTextInto("Select CSV File from Spreadsheet", "\"one.csv\" \"two.csv\"");
      TypeInto("Select CSV File from Spreadsheet", {{Qt::Key_Return}});
    });
    SpreadsheetData();
    rt::DbCloseAll();
  });
  EXPECT_EQ(stockRecords("8765432"), (std::vector<std::string>{"HAK1 5 0 0 0 T", "SNA1 1000 0 0 0 T"}));
  EXPECT_EQ(stockRecords("8456789"), (std::vector<std::string>{"HAK1 10 1 0 0 T", "SNA1 1 0 0 0 T"}));
  EXPECT_NE(read("UpdNotes.TXT").find("File: " + path("one.csv") + "  \r\nFile: " + path("two.csv")),
            std::string::npos);
}

}  // namespace
}  // namespace client
