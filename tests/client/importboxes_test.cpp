// An import's questions and warnings in the real Notify boxes, answered by
// keys offscreen.

#include <gtest/gtest.h>

#include "client/fishserveimport.h"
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

}  // namespace
}  // namespace client
