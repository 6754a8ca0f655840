// The record windows on a real X desktop: they belong to the main window and
// stay above it, whatever the user clicks.

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

TEST_F(UserRoad, TheClientWindowStaysAboveTheMainWindowWhenTheMainWindowIsClicked) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  const std::string main = start();
  const std::string clients = open(main, kSetupFin, kClientWindow);

  ASSERT_TRUE(x_->click(main, kEmptyPart.x, kEmptyPart.y));
  EXPECT_TRUE(x_->awaitActive(main)) << "the click did not give the main window the keys";
  // The window manager restacks on the click in its own time: the client
  // window must stay above for as long as anyone looks.
  for (auto until = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms))
    ASSERT_TRUE(Above(x_->stacking(), clients, main)) << "the client window went behind the main window";
  EXPECT_NE(x_->screenshot(picture("clicked")), "");

  ASSERT_TRUE(x_->activate(clients));
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\"", "7654321\n"), "7654321\n") << "its keys went elsewhere";
  ASSERT_TRUE(x_->keys({"Escape"}));
  EXPECT_TRUE(x_->awaitWindowGone(kClientWindow));

  // A click on the main window gives it the keys while the client window is
  // open: Alt+F opens its File menu, and Exit ends the program.
  open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->click(main, kEmptyPart.x, kEmptyPart.y));
  ASSERT_TRUE(x_->awaitActive(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "Alt+F, X did not reach the main window's menu";
}

// The client window has no menu of its own: Alt+F typed into it opens the
// main window's File menu, as from a child window, and Exit ends the program.
TEST_F(UserRoad, TheMainWindowsMenuOpensWithItsLetterTypedIntoTheClientWindow) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  const std::string main = start();
  const std::string clients = open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"alt+f"}));
  EXPECT_NE(x_->screenshot(picture("menu")), "");
  ASSERT_TRUE(x_->keys({"x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "Alt+F, X in the client window did not reach the main window's menu";
}

}  // namespace
