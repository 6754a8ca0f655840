// A message box on a real X desktop keeps the keys: Alt and a letter it does
// not answer opens no menu of the windows it blocks, and Enter still closes it.

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

class MessageBoxKeys : public UserRoad {
 protected:
  // STOCKS and `clients` ({FIN, name} rows) written; the program started.
  void startWith(const std::vector<std::string>& clients) {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)", clients));
    main_ = start();
  }
  // Alt+F typed into the box titled `title` shows no menu; Enter then closes the box.
  void expectAltFOpensNoMenuOverTheBox(const std::string& title) {
    const std::string box = x_->awaitWindow(title);
    ASSERT_NE(box, "") << "the message box did not show";
    ASSERT_TRUE(x_->awaitActive(box));
    ASSERT_TRUE(x_->keys({"alt+f"}));
    // Enter, handled after Alt+F, closes the box: no menu shows until then.
    const bool noMenu = x_->nothingHappened(
        {"Return"}, [&] { return x_->windows(title).empty(); }, [&] { return !x_->popups().empty(); });
    EXPECT_NE(x_->screenshot(picture("altf")), "");
    ASSERT_TRUE(noMenu) << "Alt+F opened a menu over the message box, or Enter did not close it";
    EXPECT_TRUE(x_->awaitWindowGone(title)) << "Enter did not reach the message box";
  }
  // File, Exit from the main window ends the program.
  void exitFromTheMainWindow() {
    ASSERT_TRUE(x_->activate(main_));
    ASSERT_TRUE(x_->keys({"alt+f", "x"}));
    EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
  }

  std::string main_;
};

TEST_F(MessageBoxKeys, AltFInTheBoxThatAsksForAClientFirstOpensNoMenu) {
  ASSERT_NO_FATAL_FAILURE(startWith({"\"1234567\", \"Northern Catch\"", "\"7654321\", \"Southern Catch\""}));
  ASSERT_TRUE(x_->click(main_, kEnterFigures.x, kEnterFigures.y));
  const std::string choice = x_->awaitWindow("Select FIN");
  ASSERT_NE(choice, "") << "\"Select FIN\" did not show";
  ASSERT_TRUE(x_->awaitActive(choice));
  ASSERT_TRUE(x_->keys({"Escape"}));  // no client chosen: "Setup FIN first"
  ASSERT_NO_FATAL_FAILURE(expectAltFOpensNoMenuOverTheBox(kAlert));
  exitFromTheMainWindow();
}

TEST_F(MessageBoxKeys, AltFInTheBoxThatRefusesAShortFinOpensNoMenuAndTheClientWindowGoesOn) {
  ASSERT_NO_FATAL_FAILURE(startWith({}));
  const std::string clients = open(main_, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("12"));
  ASSERT_TRUE(x_->keys({"Tab"}));  // "A FIN is 7 digits.", in a box without a title
  ASSERT_NO_FATAL_FAILURE(expectAltFOpensNoMenuOverTheBox("^ $"));
  ASSERT_TRUE(x_->awaitActive(clients)) << "the client window did not get the keys back";
  ASSERT_TRUE(x_->keys({"ctrl+a"}));
  ASSERT_TRUE(x_->type("1234567"));
  ASSERT_NO_FATAL_FAILURE(saveClientAndClose("1234567"));
  exitFromTheMainWindow();
}

}  // namespace
