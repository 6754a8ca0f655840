// One user's session with the whole program, offscreen, through real keys
// and clicks: the program starts on a data folder holding only the stock
// reference table, a client is added in the client window opened from the
// main window's button, a stock in the stock figures window, the program
// ends through "E~xit" and, started again on the same folder, finds
// everything as it was left.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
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
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/stockfixtures.h"
#include "tests/runtime/gui/harness.h"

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

// Waits, dispatching the program's own events, until a window whose title
// holds `title` is shown (or, with shown false, is gone).
QPointer<QWidget> AwaitWindow(const QString& title, bool shown = true) {
  QPointer<QWidget> found;
  for (int waited = 0; waited < 300; ++waited) {
    rt::gui::testing::PumpPending();
    found = CallOnQt([&] { return QPointer<QWidget>(ShownWindow(title)); });
    if (shown == !found.isNull()) break;
    rt::Sleep(1);
  }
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
  for (int waited = 0; waited < 300; ++waited) {
    if (CallOnQt([&] { return !window.isNull() && Shows(window, text) == shown; })) return true;
    rt::Sleep(1);
  }
  return false;
}

// Keys and text typed into the window's focused field, as a user types them.
struct Typing {
  Qt::Key key = Qt::Key_unknown;
  const char* text = nullptr;
};
void TypeInto(const QPointer<QWidget>& window, const std::vector<Typing>& typing) {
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
    rt::gui::testing::PumpPending();
  }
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

class UserSession : public testing::DataFolder {
 protected:
  void SetUp() override {
    pictures_ = QDir::current();
    DataFolder::SetUp();
    privateInstanceClaims();
    RegisterProgramProcedures();
    RegisterProgramResources(VARNHOLT_RESOURCES);
  }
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
  // The main window with `over` drawn where it stands, into the build folder.
  void picture(const kpcDlgPtr& main, const QPointer<QWidget>& over, const char* name) {
    EXPECT_TRUE(CallOnQt([&] {
      QWidget* base = main->widget();
      QPixmap shot = base->grab();
      if (!over.isNull()) {
        QPainter painter(&shot);
        painter.drawPixmap(over->mapToGlobal(QPoint()) - base->mapToGlobal(QPoint()), over->grab());
      }
      return shot.save(pictures_.absoluteFilePath(name));
    })) << name;
  }

 private:
  QDir pictures_;
};

TEST_F(UserSession, AClientAndAStockAddedAreThereAfterTheProgramStartsAgain) {
  const Typing tab{Qt::Key_Tab}, save{Qt::Key_PageDown}, esc{Qt::Key_Escape};
  bool exitChosen = false, readBack = false;
  testing::MakeStocks(folder());  // the stock codes the stock window accepts
  rt::gui::testing::RunScenario([&] {
    kpcDlgPtr main = Start();
    ASSERT_TRUE(main);
    QPointer<QWidget> clients = OpenClientWindow(main);
    ASSERT_FALSE(clients.isNull()) << "the client window opens";
    TypeInto(clients, {{Qt::Key_A}, {.text = "1234567"}, tab, tab, {.text = "Kahu Fishing Ltd"}, save});
    EXPECT_TRUE(AwaitText(clients, "Adding New Record", false)) << "PgDn saves the new client";
    EXPECT_TRUE(AwaitText(clients, "Kahu Fishing Ltd"));
    picture(main, clients, "client_session_main_with_clients.png");
    TypeInto(clients, {esc});
    EXPECT_TRUE(AwaitWindow("Client Data Edit", false).isNull()) << "Esc closes the client window";

    Click(Button(main, "Enter ACE, Catch and Carry"));
    QPointer<QWidget> stocks = AwaitWindow("Stock/ACE/Catch Data Edit for");
    ASSERT_FALSE(stocks.isNull()) << "the stock window opens on the one client";
    TypeInto(stocks, {{Qt::Key_A}, {.text = "SNA1"}, tab, {.text = "1000"}, tab, {.text = "300"}, tab,
                      {.text = "100"}, tab, {.text = "0"}, save});
    EXPECT_TRUE(AwaitText(stocks, "Adding New Record", false)) << "PgDn saves the new stock";
    picture(main, stocks, "client_session_main_with_stocks.png");
    TypeInto(stocks, {esc});
    EXPECT_TRUE(AwaitWindow("Stock/ACE/Catch Data Edit for", false).isNull()) << "Esc closes the stock window";

    // File with the mouse, then Exit from the keyboard.
    CallOnQt([&] {
      if (auto* bar = main->widget()->findChild<QMenuBar*>(); bar && !bar->actions().isEmpty())
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().front()).center());
    });
    QPointer<QWidget> file;
    for (int waited = 0; waited < 300 && file.isNull(); ++waited) {
      file = CallOnQt([] { return QPointer<QWidget>(QApplication::activePopupWidget()); });
      if (file.isNull()) rt::Sleep(1);
    }
    ASSERT_FALSE(file.isNull()) << "a click opens the File menu";
    CallOnQt([&] { QTest::keyClick(file, Qt::Key_X); });
    exitChosen = true;
    PumpUntil([] { return false; });  // Enditall ends the program here
    ADD_FAILURE() << "E~xit did not end the program";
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

