// One user's session with the whole program, offscreen, through real keys
// and clicks: the program starts on a data folder holding only the stock
// reference table, a client is added in the client window opened from the
// main window's button, a stock in the stock figures window, data comes in
// from the File menu's imports, the notes and files are made and viewed,
// the program ends through "E~xit" and, started again on the same folder,
// finds everything as it was left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <QtTest/QTest>

#include "client/mainwindow.h"
#include "client/resources.h"
#include "client/startup.h"
#include "library/controls/pushbuttons.h"
#include "runtime/core/array.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/print/printers.h"
#include "runtime/table/tablefunctions.h"
#include "client/importframe.h"
#include "tests/client/importfolder.h"
#include "tests/client/keyedfolder.h"
#include "tests/client/lfracewriter.h"
#include "tests/client/onlypdf.h"
#include "tests/client/stockfixtures.h"
#include "tests/library/popups/popupdriver.h"
#include "tests/plugins/smtppeer.h"
#include "tests/support/seams.h"
#include "tests/runtime/gui/harness.h"
#include "tests/runtime/print/pdfprobe.h"
#include "tests/support/await.h"

namespace client {
namespace {

using rt::Value;
using rt::gui::CallOnQt;
using rt::gui::testing::PumpUntil;

// A visible window whose title holds `title`, or none. Qt thread.
QWidget* ShownWindow(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle().contains(title)) return w;
  return nullptr;
}

// What a wait does between its looks: the program's thread dispatches its
// own events; the user's thread (a Driver) only waits.
using Pump = void (*)();
void UserWaits() {}

// Waits, dispatching the program's own events, until a window whose title
// holds `title` is shown (or, with shown false, is gone).
QPointer<QWidget> AwaitWindow(const QString& title, bool shown = true, Pump pump = rt::gui::testing::PumpPending) {
  QPointer<QWidget> found;
  rt::testing::AwaitTrue([&] {
    pump();
    found = CallOnQt([&] { return QPointer<QWidget>(ShownWindow(title)); });
    return shown == !found.isNull();
  });
  return found;
}

// Whether a widget in the window shows `text` (a label's or a field's). Qt thread.
bool Shows(const QWidget* window, const QString& text) {
  for (const QWidget* w : window->findChildren<QWidget*>())
    if (w->isVisible() && w->property("text").toString().trimmed() == text) return true;
  return false;
}

// Waits until the window, whose thread takes the keys in its own time, shows
// `text` or (with shown false) no longer shows it. Whether it came to be.
bool AwaitText(const QPointer<QWidget>& window, const QString& text, bool shown = true) {
  return rt::testing::AwaitTrue(
      [&] { return CallOnQt([&] { return !window.isNull() && Shows(window, text) == shown; }); });
}

// Keys and text typed into the window's focused field, as a user types them.
struct Typing {
  Qt::Key key = Qt::Key_unknown;
  const char* text = nullptr;
};
void TypeInto(const QPointer<QWidget>& window, const std::vector<Typing>& typing,
              Pump pump = rt::gui::testing::PumpPending) {
  for (const Typing& t : typing) {
    CallOnQt([&] {
      if (window.isNull()) return;
      QWidget* target = window;
      if (QWidget* focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus)) target = focus;
      if (t.text)
        QTest::keyClicks(target, QString::fromLatin1(t.text));
      else
        QTest::keyClick(target, t.key);
    });
    pump();
  }
}

constexpr Typing kTab{Qt::Key_Tab}, kSave{Qt::Key_PageDown};

// The user's side: brings the window forward and presses Esc in it once it
// holds the focus. The wait window of another thread takes the focus back at
// each of its ticks, so the user clicks the window again until the Esc lands
// in it.
void CloseFromBehind(const QPointer<QWidget>& window) {
  const bool pressed = rt::testing::AwaitTrue(
      [&] {
        return CallOnQt([&] {
          if (window.isNull()) return true;
          QWidget* focus = QApplication::focusWidget();
          if (!focus || (focus != window && !window->isAncestorOf(focus))) {
            window->activateWindow();
            return false;
          }
          QTest::keyClick(focus, Qt::Key_Escape);
          return true;
        });
      },
      rt::testing::kPatience, std::chrono::milliseconds(50));
  EXPECT_TRUE(pressed) << "the window comes forward and takes the Esc";
}

// The main window's push button with this caption.
std::shared_ptr<kpcPshBtn> Button(const kpcDlgPtr& main, const std::string& caption) {
  const Value children = main->drawingArea->children();
  for (const Value& child : children.array()->items)
    if (auto button = std::dynamic_pointer_cast<kpcPshBtn>(child.object()); button && button->caption.text() == caption)
      return button;
  return nullptr;
}

void Click(const std::shared_ptr<kpcPshBtn>& button) {
  ASSERT_TRUE(button);
  CallOnQt([&] { QTest::mouseClick(button->widget(), Qt::LeftButton); });
}

// Runs `user` in a thread of its own (a Driver) while the program's thread
// does `act` and dispatches its events until the user is done.
void UserActs(const std::function<void()>& user, const std::function<void()>& act) {
  std::atomic<bool> done = false;
  popups::testing::Driver driver([&] {
    user();
    done = true;
  });
  act();
  PumpUntil([&] { return done.load(); });
}

// Opens `menu` of the main window's menu bar with a click and, once it is
// seen shown, does `act` in it; done when `act` closed the menu. Another
// window of the program that takes the focus meanwhile (its thread settling
// after a save) may close the menu or swallow the click on the bar: the user
// then opens it again. Whether `act` was done in the menu.
bool ActInMenu(const kpcDlgPtr& main, const QString& menu, const std::function<void(QMenu*)>& act) {
  return rt::testing::AwaitTrue(
      [&] {
        return CallOnQt([&] {
          auto* bar = main->widget()->findChild<QMenuBar*>();
          QAction* opener = nullptr;
          for (QAction* action : bar ? bar->actions() : QList<QAction*>())
            if (action->text().remove('&').contains(menu)) opener = action;
          QMenu* wanted = opener ? opener->menu() : nullptr;
          if (!wanted) return false;
          if (QApplication::activePopupWidget() != wanted || !wanted->isVisible()) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(opener).center());
            return false;  // the user looks at the menu before acting in it
          }
          act(wanted);
          return !wanted->isVisible();
        });
      },
      rt::testing::kPatience, std::chrono::milliseconds(50));
}

// Clicks the item of `menu` whose text holds `item`; the program acts on it
// once its thread dispatches its events again.
void ChooseFromMenu(const kpcDlgPtr& main, const QString& menu, const QString& item) {
  const bool chosen = ActInMenu(main, menu, [&](QMenu* shown) {
    for (QAction* action : shown->actions())
      if (action->text().remove('&').contains(item))
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
  });
  EXPECT_TRUE(chosen) << menu.toStdString() << " menu, " << item.toStdString();
}

// The trimmed fields of every record of the current work area, "|" between.
std::vector<std::string> Records(std::initializer_list<int> fields) {
  std::vector<std::string> rows;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) {
    std::string row;
    for (int field : fields) {
      const Value value = rt::FieldGet(field);
      row += (row.empty() ? "" : "|") + rt::AllTrim(value.isNumber() ? rt::Str(value.numberParts()) : value.textOr(""));
    }
    rows.push_back(row);
  }
  return rows;
}

class UserSession : public testing::KeyedDataFolder {
 protected:
  void SetUp() override {
    pictures_ = QDir::current();
    KeyedDataFolder::SetUp();
    useWaitWindow();  // the user closes the window another table is held by
    privateInstanceClaims();
    RegisterProgramProcedures();
    RegisterProgramResources(VARNHOLT_RESOURCES);
    previousChooser_ = SetImportFileChooser([this](const std::string&) { return chosen; });
    std::filesystem::create_directory(path("printed"));
    rt::print::SetPdfFolder(path("printed"));
  }
  void TearDown() override {
    rt::testing::ClearSeams();
    rt::print::SetPdfFolder("");
    SetImportFileChooser(previousChooser_);
    KeyedDataFolder::TearDown();
  }
  // Writes `text` to `name` in the folder; returns its full path.
  std::string file(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
    return path(name);
  }
  // The PDF file the PDF printer wrote, or "" before there is one.
  std::string Printed() const {
    for (const auto& entry : std::filesystem::directory_iterator(path("printed")))
      if (entry.path().extension() == ".pdf") return entry.path().string();
    return {};
  }
  std::string read(const std::string& name) const { return libtest::ReadAll(path(name)); }
  // The program's start procedures on the folder, up to its main window.
  static kpcDlgPtr Start() {
    dbeSys();
    kpcDlgPtr main = StartProgram();
    rt::gui::testing::PumpPending();
    return main;
  }
  // Clicks the main window's "Setup FIN" and waits for the client window.
  static QPointer<QWidget> OpenClientWindow(const kpcDlgPtr& main) {
    Click(Button(main, "Setup FIN"));
    return AwaitWindow("Client Data Edit");
  }
  // Adds the client in the client window opened from the main window, and closes it.
  void AddClient(const kpcDlgPtr& main, const char* fin, const char* name) {
    QPointer<QWidget> clients = OpenClientWindow(main);
    ASSERT_FALSE(clients.isNull()) << "the client window opens";
    TypeInto(clients, {{Qt::Key_A}, {.text = fin}, kTab, kTab, {.text = name}, kSave});
    EXPECT_TRUE(AwaitText(clients, "Adding New Record", false)) << "PgDn saves the new client";
    EXPECT_TRUE(AwaitText(clients, name));
    picture(main, clients, "client_session_main_with_clients.png");
    TypeInto(clients, {{Qt::Key_Escape}});
    EXPECT_TRUE(AwaitWindow("Client Data Edit", false).isNull()) << "Esc closes the client window";
  }
  // Opens the stock window of the one client from the main window and adds a
  // stock (STOCK, ACE, CATCH, CARRY, TACACE as typed); the window stays open.
  QPointer<QWidget> OpenStocksAndAdd(const kpcDlgPtr& main, const std::array<const char*, 5>& typed) {
    Click(Button(main, "Enter ACE, Catch and Carry"));
    QPointer<QWidget> stocks = AwaitWindow("Stock/ACE/Catch Data Edit for");
    EXPECT_FALSE(stocks.isNull()) << "the stock window opens on the one client";
    TypeInto(stocks, {{Qt::Key_A}, {.text = typed[0]}, kTab, {.text = typed[1]}, kTab, {.text = typed[2]}, kTab,
                      {.text = typed[3]}, kTab, {.text = typed[4]}, kSave});
    EXPECT_TRUE(AwaitText(stocks, "Adding New Record", false)) << "PgDn saves the new stock";
    picture(main, stocks, "client_session_main_with_stocks.png");
    return stocks;
  }
  // Makes the client's file from the main window's button, the password
  // typed, and closes the viewer that shows it.
  void MakeFileTyping(const kpcDlgPtr& main, const std::string& fin, const char* password) {
    const QString viewer = QString::fromStdString("  File " + path("A" + fin + ".ADT"));
    UserActs(
        [&] {
          EXPECT_TRUE(popups::testing::AwaitShownText(
              " ", QString::fromStdString("Enter the Password Supplied by Trelvik for " + fin)));
          popups::testing::TypeTextInto(" ", password);
          popups::testing::TypeInto(" ", {{Qt::Key_Return}});
          EXPECT_TRUE(popups::testing::AwaitFocusIn(viewer)) << "the file made is shown";
          popups::testing::TypeInto(viewer, {{Qt::Key_Escape}});
        },
        [&] { Click(Button(main, "Create File to Send to Trelvik")); });
  }
  // Shows the text file `file` from the Reports menu's `item`, takes its
  // picture and closes the viewer.
  void ViewFromReports(const kpcDlgPtr& main, const char* item, const std::string& file, const char* name) {
    const QString viewer = QString::fromStdString("  File " + file);
    UserActs(
        [&] {
          EXPECT_TRUE(popups::testing::AwaitFocusIn(viewer)) << file << " is shown";
          picture(nullptr, AwaitWindow(viewer.trimmed(), true, UserWaits), name);
          popups::testing::TypeInto(viewer, {{Qt::Key_Escape}});
        },
        [&] { ChooseFromMenu(main, "Reports", item); });
  }
  // The mail settings for the server at `port`, the trading service's
  // addresses and the password file, where the program looks for them.
  void MailSettings(int port) const {
    const std::filesystem::path settings = path("settings/varnholt");
    testing_support::WriteBytes(settings / "mail.conf", testing_support::MailSettingsText(port));
    testing_support::WriteBytes(settings / "varnholt.conf",
                                "trading_mailbox = box@trelvik.test\ncopy_recipient = copy@agents.test\n");
    testing_support::WriteBytes(settings / "mail.password", std::string(testing_support::kSmtpPassword) + "\n",
                                std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ::setenv("VARNHOLT_PLUGIN_DIR", VH_PLUGIN_FOLDER, 1);
    ::unsetenv("VARNHOLT_MAIL_CONFIG");
    ::unsetenv("VARNHOLT_MAIL_PASSWORD");
  }
  // File with the mouse, then Exit from the keyboard: the program ends there.
  static void ExitFromFileMenu(const kpcDlgPtr& main) {
    ASSERT_TRUE(ActInMenu(main, "File", [](QMenu* file) { QTest::keyClick(file, Qt::Key_X); })) << "File menu, Exit";
    PumpUntil([] { return false; });  // Enditall ends the program here
    ADD_FAILURE() << "E~xit did not end the program";
  }
  // Starts the program again on the folder, runs `check` with its tables
  // open, CLIENTS current, and leaves it.
  void Restart(const std::function<void()>& check) {
    rt::gui::testing::RunScenario([&] {
      kpcDlgPtr main = Start();
      ASSERT_TRUE(main);
      check();
      rt::DbCloseAll();
      main->destroy();
    });
  }
  // The main window with `over` drawn where it stands (without a main
  // window: `over` alone), into the build folder.
  void picture(const kpcDlgPtr& main, const QPointer<QWidget>& over, const char* name) {
    EXPECT_TRUE(CallOnQt([&] {
      if (!main) return !over.isNull() && over->grab().save(pictures_.absoluteFilePath(name));
      QWidget* base = main->widget();
      QPixmap shot = base->grab();
      if (!over.isNull()) {
        QPainter painter(&shot);
        painter.drawPixmap(over->mapToGlobal(QPoint()) - base->mapToGlobal(QPoint()), over->grab());
      }
      return shot.save(pictures_.absoluteFilePath(name));
    })) << name;
  }

  std::vector<std::string> chosen;  // the files the user picks, unless the file-open dialog asks
  ImportFileChooser previousChooser_;

 private:
  QDir pictures_;
};

TEST_F(UserSession, AClientAndAStockAddedAreThereAfterTheProgramStartsAgain) {
  bool exitChosen = false, readBack = false;
  testing::MakeStocks(folder());  // the stock codes the stock window accepts
  rt::gui::testing::RunScenario([&] {
    kpcDlgPtr main = Start();
    ASSERT_TRUE(main);
    AddClient(main, "1234567", "Kahu Fishing Ltd");
    QPointer<QWidget> stocks = OpenStocksAndAdd(main, {"SNA1", "1000", "300", "100", "0"});
    TypeInto(stocks, {{Qt::Key_Escape}});
    EXPECT_TRUE(AwaitWindow("Stock/ACE/Catch Data Edit for", false).isNull()) << "Esc closes the stock window";
    exitChosen = true;
    ExitFromFileMenu(main);
  });
  EXPECT_EQ(firstLines(), std::vector<std::string>{});

  boxes.clear();
  Restart([&] {
    rt::DbSelectArea(Value("Clients"));
    EXPECT_EQ(Records({1, 2}), (std::vector<std::string>{"1234567|Kahu Fishing Ltd"}));
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, path("A1234567.dbf"), Value("Figures"), Value(true), Value(true)));
    EXPECT_EQ(Records({1, 2, 3, 4}), (std::vector<std::string>{"SNA1|1000|300|100"}));
    readBack = true;
  });
  EXPECT_TRUE(exitChosen && readBack) << "the program ran both times";
  EXPECT_EQ(firstLines(), std::vector<std::string>{});
}

// The registry report brought in from the File menu while the stock window
// of its client is open: the import waits until the user closes that
// window, then shows the client's figures in the window it opens again;
// the notes are read, the client's file made and the program left.
TEST_F(UserSession, AFishServeReportComesInWhileTheStockWindowIsOpenAndIsThereAfterARestart) {
  bool readBack = false;
  testing::MakeStocks(folder());
  rt::testing::FixClock(rt::Date::fromYmd(2008, 12, 13), "14:05:33");
  testing::OnlyPdf printers;
  chosen = {file("ace register.csv", testing::FishServeText("1234567", "SNA1,1 Oct 2008,30,1200,250\r\n"
                                                                         "HAK1,1 Oct 2008,0,500,20\r\n"))};
  rt::gui::testing::RunScenario([&] {
    kpcDlgPtr main = Start();
    ASSERT_TRUE(main);
    AddClient(main, "1234567", "Kahu Fishing Ltd");
    QPointer<QWidget> stocks = OpenStocksAndAdd(main, {"SNA1", "1000", "300", "100", "0"});

    UserActs(
        [&] {
          EXPECT_FALSE(AwaitWindow("File Access Delay", true, UserWaits).isNull())
              << "the import waits while the stock window holds the client's table";
          CloseFromBehind(stocks);
        },
        [&] { ChooseFromMenu(main, "File", "Get Data from FishServe"); });
    QPointer<QWidget> again = AwaitWindow("Stock/ACE/Catch Data Edit for");
    ASSERT_FALSE(again.isNull()) << "the import opens the stock window again";
    picture(main, again, "client_session_after_fishserve.png");
    TypeInto(again, {{Qt::Key_Escape}});
    EXPECT_TRUE(AwaitWindow("Stock/ACE/Catch Data Edit for", false).isNull());

    ViewFromReports(main, "View Notes from Updates", "UpdNotes.txt", "client_session_notes.png");

    MakeFileTyping(main, "1234567", "Kahu-Pass 7");

    UserActs(
        [&] {
          const QString title = "  Trelvik Report:  ACE / Catch / Carry ";
          EXPECT_TRUE(popups::testing::AwaitFocusIn(title)) << "the report dialog";
          popups::testing::TypeInto(title, {{Qt::Key_P}});
          EXPECT_TRUE(popups::testing::AwaitFocusIn("  Preview for PDF")) << "the report is previewed";
          rt::Sleep(50);  // the preview's thread lays the maximised window out
          picture(nullptr, AwaitWindow("Preview for PDF", true, UserWaits), "client_session_report_preview.png");
          popups::testing::TypeInto("  Preview for PDF", {{Qt::Key_Escape}});
          EXPECT_TRUE(popups::testing::AwaitFocusIn(title)) << "the dialog again";
          popups::testing::TypeInto(title, {{Qt::Key_R}});
          EXPECT_TRUE(popups::testing::AwaitShownText(" ", "Printed to the file")) << "told where the report went";
          popups::testing::TypeInto(" ", {{Qt::Key_Return}});
          EXPECT_TRUE(popups::testing::AwaitFocusIn(title));
          popups::testing::TypeInto(title, {{Qt::Key_Escape}});
          EXPECT_TRUE(AwaitWindow("Trelvik Report", false, UserWaits).isNull());
        },
        [&] { ChooseFromMenu(main, "Reports", "Data Entered"); });
    ExitFromFileMenu(main);
  });
  EXPECT_EQ(firstLines(), std::vector<std::string>{"Existing data in file"});
  EXPECT_EQ(read("UpdNotes.TXT"), "\r\n13/12/2008 14:05:33 Update data from FishServe CSV File \r\nFile :" +
                                      path("ace register.csv") + "\r\n");
  const std::string made = read("A1234567.ADT");
  EXPECT_EQ(made.substr(0, made.find("DKEY")),
            "DHDR,ACECC,1,1234567,Kahu Fishing Ltd,13/12/2008,14:05:33,1.76,30/09/2009\r\n"
            "DDET,ACECC,1,1,HAK1,500,20,0,0\r\nDDET,ACECC,1,2,SNA1,1200,300,100,30\r\n"
            "DFTR,ACECC,1,2,1700,320,100,30\r\n");
  EXPECT_TRUE(KeyTextOf(path("A1234567.ADT")).starts_with("Kahu-Pass 7|1700|320|100|"));
  ASSERT_FALSE(Printed().empty()) << "the report was printed";
  QStringList words;
  for (const auto& word : rt::test::PdfWords(QString::fromStdString(Printed()))) words << word.text;
  const QString report = words.join(' ');
  EXPECT_TRUE(report.contains("For FIN: 1234567: Kahu Fishing Ltd Stock ACE Catch Carry")) << report.toStdString();
  EXPECT_TRUE(report.endsWith(" HAK1 500 20 0 SNA1 1,200 300 100")) << "the imported figures";

  boxes.clear();
  Restart([&] {
    rt::DbSelectArea(Value("Clients"));
    EXPECT_EQ(Records({1, 2}), (std::vector<std::string>{"1234567|Kahu Fishing Ltd"}));
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, path("A1234567.dbf"), Value("Figures"), Value(true), Value(true)));
    EXPECT_EQ(Records({1, 2, 3, 4, 5}), (std::vector<std::string>{"SNA1|1200|300|100|30", "HAK1|500|20|0|0"}))
        << "the report's figures over the typed ones: a smaller catch keeps the typed one";
    readBack = true;
  });
  EXPECT_TRUE(readBack);
}

// A spreadsheet and then the Vorn system's LFRACE.DBF brought in from the File
// menu (the Vorn run waits for the stock window the spreadsheet run opened),
// the contract requested and the client's file mailed to the trading service
// through the mail server, the program left and started again.
TEST_F(UserSession, ASpreadsheetAndVornDataComeInAndTheFilesGoOutByMail) {
  bool readBack = false;
  testing::MakeStocks(folder());
  rt::testing::FixClock(rt::Date::fromYmd(2008, 12, 13), "14:05:33");
  std::filesystem::create_directory(path("received"));
  testing_support::SmtpPeer server(path("received"));
  ASSERT_NE(server.port(), 0);
  MailSettings(server.port());
  file("quota sheet.csv", testing::SheetText("8765432", "SNA1,1000,300,50,900\r\nHAK1,400,50,0,400\r\n"));
  SetImportFileChooser(previousChooser_);  // the file is chosen in the file-open dialog
  std::filesystem::create_directory(path("vorn"));
  testing::WriteLfrace(path("vorn/LFRACE.DBF"), {"2008-10-01|8765432|SNA|1||A|100|T", "2008-10-01|8765432|SNA|1||C|40|T",
                                        "2008-10-01|8765432|HAK|1||A|60|T"});
  rt::gui::testing::RunScenario([&] {
    kpcDlgPtr main = Start();
    ASSERT_TRUE(main);
    AddClient(main, "8765432", "Tui Trawling");

    UserActs(
        [] {
          const QString dialog = "Select CSV File from Spreadsheet";
          EXPECT_TRUE(popups::testing::AwaitFocusIn(dialog));
          popups::testing::TypeTextInto(dialog, "quota sheet.csv");
          popups::testing::TypeInto(dialog, {{Qt::Key_Return}});
        },
        [&] { ChooseFromMenu(main, "File", "Get Data from Spreadsheet"); });
    QPointer<QWidget> stocks = AwaitWindow("Stock/ACE/Catch Data Edit for");
    ASSERT_FALSE(stocks.isNull()) << "the spreadsheet import opens the stock window";
    picture(main, stocks, "client_session_after_spreadsheet.png");

    UserActs(
        [&] {
          const QString prompt = "Enter Path to Vorn Folder eg ('C:\\VORN\\')";
          EXPECT_TRUE(popups::testing::AwaitShownText(" ", prompt));
          popups::testing::TypeInto(" ", {{Qt::Key_A, Qt::ControlModifier}});
          popups::testing::TypeTextInto(" ", "vorn");  // the data folder is the current one
          popups::testing::TypeInto(" ", {{Qt::Key_Return}});
          EXPECT_FALSE(AwaitWindow("File Access Delay", true, UserWaits).isNull())
              << "the import waits while the stock window holds the client's table";
          CloseFromBehind(stocks);
          EXPECT_TRUE(popups::testing::AwaitShownText(" ", "Data from Vorn - Completed"));
        },
        [&] { ChooseFromMenu(main, "File", "Get Data from Vorn"); });
    QPointer<QWidget> again = AwaitWindow("Stock/ACE/Catch Data Edit for");
    ASSERT_FALSE(again.isNull()) << "the import opens the stock window again";
    picture(main, again, "client_session_after_vorn.png");
    TypeInto(again, {{Qt::Key_Escape}});
    EXPECT_TRUE(AwaitWindow("Stock/ACE/Catch Data Edit for", false).isNull());

    Click(Button(main, "Request Contract"));
    PumpUntil([&] { return server.received().size() == 1; });

    MakeFileTyping(main, "8765432", "Tui-Pass 3");
    Click(Button(main, "eMail File(s) to Trelvik"));
    PumpUntil([&] { return server.received().size() == 2; });
    ViewFromReports(main, "View Mail Send Log", "MAPILog.txt", "client_session_mail_log.png");
    ExitFromFileMenu(main);
  });
  // Sent over SMTP: the boxes say so; the mail log's entries stand as for a mail program.
  EXPECT_EQ(firstLines(), (std::vector<std::string>{"Existing data in file", "File was sent to Trelvik.",
                                                    "Files were sent to Trelvik."}));
  const auto mails = server.received();
  ASSERT_EQ(mails.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const QJsonArray files = mails[i]["attachments"].toArray();
    ASSERT_EQ(files.size(), 1);
    const QString name = files[0].toObject()["name"].toString();
    EXPECT_EQ(name, i == 0 ? "F8765432.ERG" : "A8765432.ADT");
    EXPECT_EQ(testing_support::FromHex(files[0].toObject()["data_hex"]), read(name.toStdString()));
  }
  EXPECT_EQ(read("UpdNotes.TXT"), "\r\n13/12/2008 14:05:33 Update data from Spreadsheet CSV File \r\nFile: " +
                                      path("quota sheet.csv") +
                                      "  \r\n\r\n13/12/2008 14:05:33 Update data from Vorn: vorn/\r\n");
  EXPECT_EQ(read("F8765432.ERG"), "DHDR,VHCREG,1,13/12/2008,14:05:33,1.76\r\n"
                                  "DDET,VHCREG,1,1,8765432,Tui Trawling,,,,,,,,,,,,,\r\nDFTR,VHCREG,1,1\r\n");
  // Sent over SMTP: the mail log says so, as the user was told.
  EXPECT_EQ(read("MAPILog.txt"), "\r\n13/12/2008 14:05:33\r\nFile was sent to Trelvik.\r\n"
                                 "\r\n13/12/2008 14:05:33\r\nFiles: " + path("A8765432.ADT") +
                                 "\r\nFiles were sent to Trelvik.\r\n");

  boxes.clear();
  Restart([&] {
    ASSERT_TRUE(rt::DbUseArea(Value(true), {}, path("A8765432.dbf"), Value("Figures"), Value(true), Value(true)));
    EXPECT_EQ(Records({1, 2, 3, 4, 5}), (std::vector<std::string>{"SNA1|100|40|10|100", "HAK1|60|0|0|60"}));
    readBack = true;
  });
  EXPECT_TRUE(readBack);
}

TEST_F(UserSession, ClosingTheMainWindowInTheMiddleOfAnAddAsksAndSavesTheClient) {
  bool asked = false, readBack = false;
  rt::gui::testing::RunScenario([&] {
    kpcDlgPtr main = Start();
    ASSERT_TRUE(main);
    QPointer<QWidget> clients = OpenClientWindow(main);
    ASSERT_FALSE(clients.isNull());
    TypeInto(clients, {{Qt::Key_A}, {.text = "7654321"}, {Qt::Key_Tab}, {Qt::Key_Tab}, {.text = "Tui Trawling"}});
    ASSERT_TRUE(AwaitText(clients, "Tui Trawling"));
    answer = 1;  // "Save"
    CallOnQt([&] { main->widget()->close(); });
    asked = true;
    PumpUntil([] { return false; });  // Enditall ends the program here
    ADD_FAILURE() << "closing the main window did not end the program";
  });
  EXPECT_TRUE(asked);
  ASSERT_FALSE(firstLines().empty());
  EXPECT_EQ(firstLines().back(), "Changes in Client Data Edit are not saved yet.");
  Restart([&] {
    EXPECT_EQ(Records({1, 2}), (std::vector<std::string>{"7654321|Tui Trawling"}));
    readBack = true;
  });
  EXPECT_TRUE(readBack);
}

}  // namespace
}  // namespace client

