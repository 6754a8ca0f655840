// The stock window with the mouse on a real X desktop: its list of stock
// codes, drags across its fields and the help panel's tip.

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

// Where the stock window's parts lie, in its pixels from the top-left corner
// of its client area.
constexpr int kFieldLeft = 85, kFieldRight = 165;  // inside the figures' fields
constexpr int kStockRow = 61, kAceRow = 81, kCatchRow = 101, kCarryRow = 121;
constexpr Spot kCancelButton{259, 10};  // "Esc=Cancel", above the fields
constexpr Spot kArrowButton{173, 69};  // the Stock field's drop-down arrow
constexpr int kHelpPanelX = 300;   // the help panel, on the last row
// The sign of the typing mode, "OVR" or "INS", which Insert switches.
constexpr Spot kStockModeSign{560, 181};
constexpr int kScreenHeight = 1024;  // XSession's screen

// The sample's stock codes, in index order: more than the window has room
// for below the Stock field.
const std::vector<std::string> kSampleStocks = {"BCO5", "CRA2", "GUR1", "GUR2", "HOK1", "HPB1", "LIN1",
                                                "SNA1", "SNA2", "SNA7", "SNA8", "TAR1", "TAR2", "TRE7"};

class StockWindowMouse : public UserRoad {
 protected:
  // STOCKS with `codes` (all may carry 10 %) and one client; the stock
  // window open on it, adding a record, its list open. The window's id.
  std::string openAdding(const std::vector<std::string>& codes) {
    std::vector<std::string> rows;
    for (const std::string& code : codes) rows.push_back("\"" + code + "\", True, 10");
    EXPECT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)", rows));
    EXPECT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                              {"\"1234567\", \"Northern Catch Company\""}));
    main_ = start();
    const std::string stocks = open(main_, kEnterFigures, kStockWindow);
    EXPECT_TRUE(x_->keys({"a"}));  // the empty Stock field opens its list
    return stocks;
  }
  // The list that shows, waited for; "" when none came.
  std::string awaitList() {
    std::string list;
    x_->awaitPopups([&list](const std::vector<std::string>& shown) {
      if (shown.empty()) return false;
      list = shown.back();
      return true;
    });
    return list;
  }
  bool awaitNoList() {
    return x_->awaitPopups([](const std::vector<std::string>& shown) { return shown.empty(); });
  }
  // Where `window` shows its typing mode at `sign`.
  XSession::Geometry modeSign(const std::string& window, Spot sign) {
    const XSession::Geometry shown = x_->geometry(window);
    return {shown.x + sign.x - 25, shown.y + sign.y - 10, 50, 20};
  }
  // Saves the record and waits until the client's table holds `expected`.
  void saveAndExpect(const std::string& expected) {
    ASSERT_TRUE(x_->keys({"Next"}));
    EXPECT_EQ(awaitRecords("A1234567.dbf", "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\"", expected), expected);
  }

  std::string main_;
};

TEST_F(StockWindowMouse, TheWholeListShowsOverTheWindowsEdgeAndAClickChoosesItsLastCode) {
  const std::string stocks = openAdding(kSampleStocks);
  const std::string list = awaitList();
  ASSERT_NE(list, "") << "the list did not open";
  const XSession::Geometry window = x_->geometry(stocks), shown = x_->geometry(list);
  EXPECT_NE(x_->screenshot(picture("open")), "");
  EXPECT_GT(shown.y + shown.height, window.y + window.height) << "the list ends inside the window";
  const int itemHeight = shown.height / static_cast<int>(kSampleStocks.size());

  ASSERT_TRUE(x_->click(list, shown.width / 2, shown.height - itemHeight / 2));  // TRE7
  EXPECT_TRUE(awaitNoList()) << "the click did not close the list";
  ASSERT_TRUE(x_->type("1000"));  // the click took the code and went on to the ACE
  saveAndExpect("TRE7|1000|0|0\n");
}

TEST_F(StockWindowMouse, ALongListScrollsWithTheWheelAndItsDoubleClickedCodeReachesNoFieldBehind) {
  std::vector<std::string> codes;
  for (int n = 10; n < 70; ++n) codes.push_back("STK" + std::to_string(n));
  const std::string stocks = openAdding(codes);
  const std::string list = awaitList();
  ASSERT_NE(list, "") << "the list did not open";
  const XSession::Geometry shown = x_->geometry(list);
  EXPECT_LE(shown.y + shown.height, kScreenHeight) << "the list runs off the screen";

  const std::vector<uint32_t> unscrolled = x_->awaitStill(shown);
  ASSERT_TRUE(x_->wheel(list, shown.width / 3, shown.height / 2, static_cast<int>(codes.size())));
  EXPECT_TRUE(x_->awaitRedrawn(shown, unscrolled)) << "the wheel did not scroll the list";
  EXPECT_NE(x_->screenshot(picture("scrolled")), "");
  // Double-clicked where the last code shows; the second click falls where
  // the list was, on a field behind it.
  const XSession::Geometry window = x_->geometry(stocks);
  const std::vector<uint32_t> withList = x_->pixels(window);
  ASSERT_TRUE(x_->doubleClick(list, shown.width / 3, shown.height - 8));
  EXPECT_TRUE(awaitNoList()) << "the click did not close the list";
  EXPECT_TRUE(x_->awaitRedrawn(window, withList)) << "the window was not drawn again without the list";
  EXPECT_NE(x_->screenshot(picture("chosen")), "");
  EXPECT_TRUE(x_->awaitActive(stocks)) << "the second click took the keys elsewhere";
  ASSERT_TRUE(x_->type("1000"));
  saveAndExpect("STK69|1000|0|0\n");
}

TEST_F(StockWindowMouse, AClickOutsideTheListClosesItAndReachesNothingBehind) {
  const std::string stocks = openAdding(kSampleStocks);
  ASSERT_NE(awaitList(), "") << "the list did not open";
  const XSession::Geometry sign = modeSign(stocks, kStockModeSign);
  const std::vector<uint32_t> overwriting = x_->awaitStill(sign);
  ASSERT_TRUE(x_->click(stocks, kCancelButton.x, kCancelButton.y));
  EXPECT_TRUE(awaitNoList()) << "the click did not close the list";
  // Insert, handled after the click, shows the new mode in the field's
  // window; a list takes it without a sign. By then a list the click opened
  // again shows.
  EXPECT_TRUE(x_->nothingHappened({"Insert"}, [&] { return x_->pixels(sign) != overwriting; },
                                  [&] { return !x_->popups().empty(); }))
      << "the list opened again";
  EXPECT_NE(x_->screenshot(picture("closed")), "");
  ASSERT_TRUE(x_->keys({"Insert"}));  // overwriting again, as the figures' fields expect
  ASSERT_TRUE(x_->type("tre7"));  // into Stock, which kept the focus: the add goes on
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("1000"));
  saveAndExpect("TRE7|1000|0|0\n");
}

TEST_F(StockWindowMouse, ADragMarksTheTextOfTheFieldUnderThePointer) {
  const std::string stocks = openAdding(kSampleStocks);
  ASSERT_TRUE(x_->type("SN"));
  ASSERT_TRUE(x_->keys({"Return"}));  // SNA1, and on to the ACE
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("300"));
  // Carry typed into, clicked, then the pointer dragged across Catch.
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("50"));
  ASSERT_TRUE(x_->click(stocks, kFieldLeft + 40, kCarryRow));
  const XSession::Geometry window = x_->geometry(stocks);
  const XSession::Geometry catchField{window.x + kFieldLeft, window.y + kCatchRow - 6, kFieldRight - kFieldLeft, 12};
  const std::vector<uint32_t> unmarked = x_->awaitStill(catchField);
  ASSERT_TRUE(x_->drag(stocks, {kFieldLeft, kCatchRow}, {kFieldRight, kCatchRow}));
  EXPECT_TRUE(x_->awaitRedrawn(catchField, unmarked)) << "the drag changed nothing in Catch";
  EXPECT_NE(x_->screenshot(picture("dragged")), "");
  ASSERT_TRUE(x_->type("7"));  // replaces the marked catch
  saveAndExpect("SNA1|1000|7|50\n");
}

TEST_F(StockWindowMouse, TheHelpPanelShowsItsWholeTextAsATipAfterASecondsHover) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  const std::string main = start();
  // The panel with the focused field's help text, reached from a click in
  // that field as a hand would.
  auto tipOverPanel = [this](const std::string& window, int fieldRow) {
    const int panelRow = x_->geometry(window).height - 10;
    EXPECT_TRUE(x_->click(window, kFieldLeft + 20, fieldRow));
    std::this_thread::sleep_for(300ms);
    for (int step = 1; step <= 10; ++step) {
      EXPECT_TRUE(x_->hover(window, kFieldLeft + 20 + (kHelpPanelX - kFieldLeft - 20) * step / 10,
                            fieldRow + (panelRow - fieldRow) * step / 10));
      std::this_thread::sleep_for(30ms);
    }
    XSession::Geometry tip;
    const bool shown = x_->awaitPopups([&](const std::vector<std::string>& popups) {
      if (popups.empty()) return false;
      tip = x_->geometry(popups.back());
      return true;
    });
    return shown ? tip : XSession::Geometry{};
  };

  const std::string clients = open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("1234567"));
  const auto clientTip = tipOverPanel(clients, kStockRow);
  EXPECT_NE(x_->screenshot(picture("client")), "");
  EXPECT_GT(clientTip.width, 0) << "no tip over the client window's help panel";
  ASSERT_NO_FATAL_FAILURE(saveClientAndClose("1234567"));

  const std::string stocks = open(main, kEnterFigures, kStockWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("SN"));
  ASSERT_TRUE(x_->keys({"Return"}));  // on to the ACE, whose help is longer than its panel
  const auto stockTip = tipOverPanel(stocks, kAceRow);
  EXPECT_NE(x_->screenshot(picture("stock")), "");
  constexpr int kPanelWidth = 340;
  EXPECT_GT(stockTip.width, kPanelWidth) << "no tip with the whole help text over the stock window's panel";
}

// The list opens by itself on the empty Stock field when an add begins. A
// click on the arrow then leaves it open, as on an empty field any click on
// the arrow does; on a field with a code the arrow opens and shuts it.
TEST_F(StockWindowMouse, TheArrowOfTheEmptyStockFieldShowsTheListOnItsFirstClickAfterAdd) {
  const std::string stocks = openAdding(kSampleStocks);
  const std::string list = awaitList();
  ASSERT_NE(list, "") << "the list did not open by itself";
  const XSession::Geometry shown = x_->geometry(list);
  const std::vector<uint32_t> firstMarked = x_->awaitStill(shown);
  ASSERT_TRUE(x_->click(stocks, kArrowButton.x, kArrowButton.y));
  // Down, handled after the click, moves the mark of a list that is there:
  // a list the click closed stays closed, and its mark never moves.
  ASSERT_TRUE(x_->keys({"Down"}));
  EXPECT_TRUE(rt::testing::AwaitTrue([&] { return !x_->popups().empty() && x_->pixels(shown) != firstMarked; }))
      << "the first click on the arrow after Add left no list";
  EXPECT_NE(x_->screenshot(picture("clicked")), "");
  ASSERT_TRUE(x_->keys({"Return"}));  // CRA2, the list's second code, and on to the ACE
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"shift+Tab"}));  // back to the Stock field, which holds CRA2
  ASSERT_TRUE(x_->click(stocks, kArrowButton.x, kArrowButton.y));
  EXPECT_NE(awaitList(), "") << "the arrow did not open the list of a field with a code";
  ASSERT_TRUE(x_->click(stocks, kArrowButton.x, kArrowButton.y));
  EXPECT_TRUE(awaitNoList()) << "the arrow did not shut the list it opened";
  saveAndExpect("CRA2|1000|0|0\n");
}

// The user chooses a code and types the ACE at once, quicker than the
// program answers the choice: the figure reaches the ACE, whether Return or
// a click chose, and the code chosen is the one the user chose.
TEST_F(StockWindowMouse, AFigureTypedAtOnceAfterTheChoiceReachesTheAce) {
  const std::string stocks = openAdding(kSampleStocks);
  ASSERT_NE(awaitList(), "") << "the list did not open";
  ASSERT_TRUE(x_->burst({"Return", "1", "0", "0", "0"}));  // BCO5, the list's first code
  saveAndExpect("BCO5|1000|0|0\n");

  ASSERT_TRUE(x_->keys({"a"}));  // a new record: the list opens again
  const std::string list = awaitList();
  ASSERT_NE(list, "") << "the list did not open again";
  const int itemHeight = x_->geometry(list).height / static_cast<int>(kSampleStocks.size());
  ASSERT_TRUE(x_->clickThenBurst(list, 10, itemHeight * 3 / 2, {"2", "0", "0", "0"}));  // CRA2
  saveAndExpect("BCO5|1000|0|0\nCRA2|2000|0|0\n");
}

}  // namespace
