// An import's questions and warnings in the real Notify boxes, answered by
// keys offscreen.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "client/fishserveimport.h"
#include "client/spreadsheetimport.h"
#include "client/vornimport.h"
#include "library/popups/popupprompts.h"
#include "library/window/dialogwindow.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/controls/guisle.h"
#include "tests/client/importfolder.h"
#include "tests/client/lfracewriter.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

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
      popups::testing::ClickButton("Choose Option", "Leave it and warn of any not updated");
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

// The box of a file the run refuses, the files chosen after it named at the
// end of its list, is a box like any other: the field that had the focus
// gets it back, a key typed at the window behind while the box shows
// reaches nothing, keys typed afterwards go to that field; the file imported
// before it gets the stock window, and the notes keep the names.
TEST_F(ImportBoxes, TheBoxOfARefusedFileNamesTheFilesAfterItAndGivesTheFocusBack) {
  storeClient("1234567", "Northern Catch Company");
  chosen = {file("one.csv", testing::FishServeText("1234567", "SNA1,1 Oct 2008,30,1000,700\r\n")), path("missing.csv")};
  for (int after = 1; after <= 12; ++after) chosen.push_back(path("after" + std::to_string(after) + ".csv"));
  const QString last = QString::fromStdString(chosen.back());
  rt::gui::testing::RunScenario([&] {
    testing::OpenExchangeTables(folder(), {});
    UsePopupPrompts();
    kpcDlgPtr main = kpDlg(rt::Value(30), rt::Value(100), rt::Value("Main"), rt::AppDesktop());
    main->create();
    main->show();
    const auto field = rt::gui::testing::MakeControl<rt::GuiSle>(main, {10, 10}, {200, 24});
    rt::SetAppFocus(rt::Value(field));
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return field->hasInputFocus(); }));
    QString shownLast;
    {
      Driver user([&] {
        EXPECT_TRUE(AwaitShownText("Message Alert", "Couldn't read file"));
        popups::testing::ScrollTextToEnd("Message Alert");
        rt::testing::AwaitTrue([&] { return (shownLast = popups::testing::LastShownLine("Message Alert")) == last; });
        popups::testing::TypeIntoShown("Main", {{Qt::Key_Y}});
        TypeInto("Message Alert", {{Qt::Key_Return}});
      });
      FishServeData();
    }
    rt::gui::testing::PumpPending();
    EXPECT_EQ(shownLast, last) << "the last file chosen ends the box's list";
    EXPECT_TRUE(field->hasInputFocus()) << "the focus is not back in the field";
    EXPECT_EQ(field->editBuffer().textOr(""), "") << "a key typed behind the box reached the field";
    rt::gui::testing::TypeText(main, "ok");
    rt::gui::testing::PumpPending();
    EXPECT_EQ(field->editBuffer().textOr(""), "ok");
    main->destroy();
    rt::DbCloseAll();
  });
  EXPECT_EQ(stockRecords("1234567"), std::vector<std::string>{"SNA1 1000 700 0 30 T"});
  EXPECT_NE(read("UpdNotes.TXT").find("Not imported: the file " + path("missing.csv") + "\r\nNot imported either:\r\n" +
                                      path("after1.csv") + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(read("UpdNotes.TXT").ends_with(chosen.back() + "\r\n"));
  EXPECT_EQ(stockWindowStarts(1), 1);
}

// Esc, the box's "Cancel" and its close at "Existing data in file" cancel
// the import there: the client's table as it was (not HAK1 60, TAR1 300/30),
// no notes written, no stock window started; the user is told where it
// stopped.
TEST_F(ImportBoxes, ACancelledQuestionAboutExistingDataEndsTheImportWithTheTableAsItWas) {
  const struct {
    const char* how;
    std::function<void()> cancel;
  } ways[] = {
      {"Esc", [] { TypeInto("Choose Option", {{Qt::Key_Escape}}); }},
      {"Cancel", [] { popups::testing::ClickButton("Choose Option", "Cancel"); }},
      {"the box's close", [] {
         rt::gui::CallOnQt([] {
           for (QWidget* w : QApplication::topLevelWidgets())
             if (w->isVisible() && w->windowTitle() == "Choose Option") w->close();
         });
       }},
  };
  storeClient("8765432", "Southern Quota Ltd");
  for (const auto& way : ways) {
    storeStocks("8765432", {{"SNA1", 100, 40, 0}});
    chosen = {file("sheet.csv", testing::SheetText("8765432", "HAK1,60,0\r\nTAR1,300,30\r\n"))};
    rt::gui::testing::RunScenario([&] {
      testing::OpenExchangeTables(folder(), {});
      UsePopupPrompts();
      Driver user([&] {
        EXPECT_TRUE(AwaitShownText("Choose Option", "Existing data in file"));
        way.cancel();
        EXPECT_TRUE(AwaitShownText("Message Alert", "The import was cancelled at FIN 8765432")) << way.how;
        TypeInto("Message Alert", {{Qt::Key_Return}});
      });
      SpreadsheetData();
      rt::DbCloseAll();
    });
    EXPECT_EQ(stockRecords("8765432"), std::vector<std::string>{"SNA1 100 40 0 0 T"}) << way.how;
    EXPECT_FALSE(exists("UpdNotes.TXT")) << way.how;
  }
  EXPECT_EQ(stockWindowStarts(0), 0);
}

// The program's end comes while an import asks "Existing data in file": as
// the main window's close makes it (the close taken by the box's loop) or as
// SIGTERM does. The import ends there: the client's table stays as it was
// (not HAK1 60, TAR1 300/30), no notes are written and the stock window is
// not started. Each case runs in a process of its own: the program's end is
// the whole process's.
TEST_F(ImportBoxes, AnEndRequestAtTheQuestionAboutExistingDataEndsTheImportThere) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct Import {
    const char* name;
    std::string fin;
    std::function<void()> prepare;         // the files it reads
    std::function<void()> beforeQuestion;  // what the user does before it, in the driver
    std::function<void()> run;
  } imports[] = {
      {"the Vorn import", "1234567",
       [this] {
         std::filesystem::create_directory(path("vorn"));
         testing::WriteRawLfrace(path("vorn/LFRACE.DBF"), {},
                                 {{"1234567", "HAK", "1", "A", "60"},
                                  {"1234567", "TAR", "1", "A", "300"},
                                  {"1234567", "TAR", "1", "C", "30"}});
       },
       [] {
         EXPECT_TRUE(AwaitShownText(" ", "Enter Path to Vorn Folder eg ('C:\\VORN\\')"));
         TypeInto(" ", {{Qt::Key_A, Qt::ControlModifier}});
         popups::testing::TypeTextInto(" ", "vorn");
         TypeInto(" ", {{Qt::Key_Return}});
       },
       VornData},
      {"the spreadsheet import", "8765432",
       [this] { chosen = {file("sheet.csv", testing::SheetText("8765432", "HAK1,60,0\r\nTAR1,300,30\r\n"))}; },
       [] {}, SpreadsheetData},
  };
  const struct Ending {
    const char* name;
    std::function<void(const kpcDlgPtr& main)> end;
  } endings[] = {
      {"the main window's close", [](const kpcDlgPtr& main) { rt::gui::CallOnQt([&] { main->widget()->close(); }); }},
      {"SIGTERM", [](const kpcDlgPtr&) { ::kill(::getpid(), SIGTERM); }},
  };
  for (const Import& import : imports) {
    for (const Ending& ending : endings) {
      EXPECT_EXIT(
          {
            storeClient(import.fin, "Northern Catch Company");
            storeStocks(import.fin, {{"SNA1", 100, 40, 0}});
            import.prepare();
            rt::gui::testing::RunScenario([&] {
              testing::OpenExchangeTables(folder(), {});
              UsePopupPrompts();
              kpcDlgPtr main = kpDlg(rt::Value(30), rt::Value(100), rt::Value("Main"), rt::AppDesktop());
              main->closeEndsProgram = true;
              main->create();
              main->show();
              rt::SetAppWindow(rt::Value(main));
              Driver user([&] {
                import.beforeQuestion();
                EXPECT_TRUE(AwaitShownText("Choose Option", "Existing data in file"));
                ending.end(main);
              });
              import.run();
              rt::DbCloseAll();
            });
            const std::vector<std::string> records = stockRecords(import.fin);
            const bool kept = records == std::vector<std::string>{"SNA1 100 40 0 0 T"};
            std::fprintf(stderr, "records:");
            for (const std::string& record : records) std::fprintf(stderr, " [%s]", record.c_str());
            const bool notes = exists("UpdNotes.TXT");
            const int starts = stockWindowStarts(0);
            std::fprintf(stderr, "\nnotes written %d, stock window started %d\n", notes, starts);
            const bool endedThere = kept && !notes && starts == 0;
            std::fflush(nullptr);
            TearDown();  // the process ends without the test's own
            std::_Exit(endedThere ? 0 : 1);
          },
          ::testing::ExitedWithCode(0), "")
          << import.name << ", " << ending.name;
    }
  }
}

}  // namespace
}  // namespace client
