// The program's start on an empty data folder, offscreen: the tables and the
// structure notes it writes, the main window with its title, status bar,
// buttons and menu, and the About box. Pictures of both go to the build folder.

#include "client/mainwindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>
#include <fstream>
#include <iterator>

#include "client/about.h"
#include "client/resources.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/statusbar.h"
#include "library/window/menumanager.h"
#include "runtime/core/array.h"
#include "runtime/core/date.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/seams.h"

namespace client {
namespace {

using rt::Value;
using rt::gui::CallOnQt;

// Fixture that fixes what would differ between runs: a fresh data folder, the clock and the
// program's resources. SetUp and TearDown both wrap those of DataFolder, so the order of their
// steps matters.
class ProgramStart : public testing::DataFolder {
 protected:
  void SetUp() override {
    // Taken before the base SetUp, so the pictures go to the directory the test was started in
    // even if the current directory changes afterwards.
    pictures_ = QDir::current();
    DataFolder::SetUp();
    privateInstanceClaims();
    // This moment is spelled out again in NewTableNotes as "14/12/2026 09:30:15"; change both
    // together.
    rt::testing::FixClock(rt::Date::fromYmd(2026, 12, 14), "09:30:15");
    RegisterProgramResources(VARNHOLT_RESOURCES);
  }
  void TearDown() override {
    rt::testing::ClearSeams();
    DataFolder::TearDown();
  }
  // Saves a picture of the window into the build folder.
  void picture(const std::shared_ptr<rt::gui::Window>& window, const char* name) {
    // The widget is grabbed inside CallOnQt because Qt widgets may only be used on the GUI thread.
    // A failed save is reported under the picture's name and the test goes on.
    QString file = pictures_.absoluteFilePath(name);
    EXPECT_TRUE(CallOnQt([&] { return window->widget()->grab().save(file); })) << name;
  }
  std::string read(const std::string& name) {
    // Binary mode keeps each "\r\n" as it stands on the disk, which the exact comparison needs. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  QDir pictures_;
};

// What StructUpd.txt holds after one new table with these fields.
std::string NewTableNotes(std::initializer_list<const char*> fields) {
  // For the single field TODAY the result is "\r\n14/12/2026 09:30:15\r\n\r\nAdded  TODAY\r\n": a
  // blank line stands before the stamp and before each field.
  std::string notes = "\r\n14/12/2026 09:30:15\r\n";
  for (const char* field : fields) notes += "\r\nAdded  " + std::string(field) + "\r\n";
  return notes;
}

TEST_F(ProgramStart, OnAnEmptyFolderMakesTheTablesAndShowsTheMainWindow) {
  rt::gui::testing::RunScenario([this] {
    dbeSys();
    kpcDlgPtr main = StartProgram();
    ASSERT_TRUE(main);
    rt::gui::testing::PumpPending();

    for (const char* table : {"config.dbf", "ACECC.dbf", "ACECC.ntx", "UserID.dbf", "CLIENTS.dbf"})
      EXPECT_TRUE(exists(table)) << table;
    EXPECT_FALSE(exists("dfLog.dbf")) << "user logging is off";
    EXPECT_FALSE(exists("STOCKS.DBF")) << "no reference tables to build it from";
    // The whole list is compared, so a second message would fail the test too.
    EXPECT_EQ(firstLines(), (std::vector<std::string>{"Stock reference tables not found:"}));
    // The file must equal the four notes joined, so the order of the tables, the order of their
    // fields and any extra note all count.
    EXPECT_EQ(read("StructUpd.txt"),
              NewTableNotes({"TODAY"}) +
                  NewTableNotes({"STOCK", "ACE", "CATCH", "CARRY", "TACACE", "LUPD", "CREATEMOD", "LASTMOD"}) +
                  NewTableNotes({"USERID", "USERNAME", "NETNAME", "SDIR", "INUSE", "LASTUSED", "LASTTIME",
                                 "PROCESSES"}) +
                  NewTableNotes({"F_FIN", "LEGALNAME", "ADDR1", "ADDR2", "ADDR3", "ADDR4", "CONTACT", "PHONE",
                                 "FAX", "MOBILE", "EMAIL", "BANKAC", "GST", "AGENTFIN", "SIGN"}));
    EXPECT_EQ(rt::Alias(), "CLIENTS") << "the shared tables are open, CLIENTS current";

    // Only the beginning is compared; whatever the title holds after these spaces is left
    // unchecked.
    EXPECT_TRUE(main->title.starts_with("Kestrine Interface  1.76  Fish Year: 01/10/2008          "));
    EXPECT_EQ(main->icon, 110);

    std::vector<std::string> captions;
    std::vector<rt::gui::Point> places;
    // Kept in a local so that the array lives as long as the loop that walks its items.
    const Value children = main->drawingArea->children();
    // Children of other types fail the cast and are skipped. The captions keep the order of the
    // child list, which the comparison below relies on.
    for (const Value& child : children.array()->items)
      if (auto button = std::dynamic_pointer_cast<kpcPshBtn>(child.object())) {
        captions.push_back(button->caption.text());
        places.push_back(button->currentPos());
      }
    EXPECT_EQ(captions, (std::vector<std::string>{"Setup FIN", "Request Contract", "Enter ACE, Catch and Carry",
                                                  "Create File to Send to Trelvik", "eMail File(s) to Trelvik"}));

    kpcMenuMgrPtr menu = kpGetMMO();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->getMenuObj("file")->numItems(), 10);
    EXPECT_EQ(menu->getMenuObj("Reports")->numItems(), 3);
    EXPECT_EQ(menu->getMenuObj("help")->numItems(), 3);
    auto status = std::dynamic_pointer_cast<kpcStatBar>(menu->oMsgBar.object());
    ASSERT_TRUE(status);
    struct Help {
      int key;
      const char* text;
    };
    // Keys 1 to 3 are the menus themselves; an item's key is its menu times 1000 plus its
    // position. So 1010 is the tenth and last item of the first menu, and 3003 the last of the
    // third.
    for (Help h : {Help{1, "Create/Edit a File or quit"}, Help{2, " Reports "}, Help{3, " Help File and About Box"},
                   Help{1001, " Setup Details for each client for whom you need to have a contract."},
                   Help{1009, " "}, Help{1010, " Exit the program"}, Help{2002,
                   " View Notes from Updates from Vorn, FishServe and Spreadsheet"},
                   Help{3002, " "}, Help{3003, " Information About This Program"}}) {
      menu->barcap(h.key);
      EXPECT_EQ(status->oTxt->caption, Value(h.text)) << h.key;
    }
    // The bar must be exactly 12 narrower than the window: 788 for a window 800 wide.
    EXPECT_EQ(status->currentSize().w, main->currentSize().w - 12);
    picture(main, "client_main_window.png");

    bool closed = false;
    kpcDlgPtr about = BuildAboutBox(closed);
    rt::gui::testing::PumpPending();
    picture(about, "client_about_box.png");
    about->setModalState(1);
    about->destroy();

    // Closes the tables the start left open, while the data folder is still there; TearDown runs
    // only after the scenario.
    rt::DbCloseAll();
    main->destroy();
  });
}

}  // namespace
}  // namespace client
