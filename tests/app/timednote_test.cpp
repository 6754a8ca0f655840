// The self-closing note after eMail File(s) on a real X desktop: a Return
// typed while "Please Check that files were sent!" shows is dropped with
// the note, so that it does not press "eMail File(s)" again once the note
// goes and send the files a second time.

#include <fstream>

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

constexpr Spot kEmailFiles{140, 165};  // "eMail File(s) to Trelvik"

class TimedNote : public UserRoad {
 protected:
  // One client with its data file; the mail goes to the desktop's mail
  // program, whose stand-in notes each message it is given in "sends".
  void startWithCountingMailProgram() {
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    ASSERT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                              {"\"1234567\", \"Northern Catch\""}));
    std::ofstream(path("A1234567.ADT")) << "data";
    ASSERT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(),
                          MailThroughStandIn(folder_, "echo sent >> " + path("sends") + "\nexit 0")));
    main_ = x_->awaitWindow(kMainWindow);
    ASSERT_NE(main_, "") << "the main window did not appear";
  }
  // How many messages the mail program was given.
  int sends() {
    std::ifstream in(path("sends"));
    int count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
  }

  std::string main_;
};

TEST_F(TimedNote, AReturnTypedWhileTheNoteShowsSendsTheFilesNoSecondTime) {
  ASSERT_NO_FATAL_FAILURE(startWithCountingMailProgram());
  ASSERT_TRUE(x_->click(main_, kEmailFiles.x, kEmailFiles.y));
  ASSERT_TRUE(rt::testing::AwaitTrue([this] { return sends() == 1; })) << "the files were not given to the mail program";
  const std::string told = x_->awaitWindow(kAlert);
  ASSERT_NE(told, "") << "\"Files were given to your email client to send.\" did not show";
  ASSERT_TRUE(x_->awaitActive(told));
  ASSERT_TRUE(x_->keys({"Return"}));

  // "Please Check that files were sent!" for 2.75 s, held until the Return
  // meant to dismiss it is typed at it.
  const std::string note = x_->holdWindow(kNote);
  ASSERT_NE(note, "") << "the note did not show";
  ASSERT_TRUE(x_->awaitActive(note));
  EXPECT_NE(x_->screenshot(picture("note")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_EQ(x_->activeWindow(), note) << "the note went before the Return was typed: the case is not reached";
  ASSERT_TRUE(x_->release());
  ASSERT_TRUE(x_->awaitWindowGone(kNote));

  // The main window's answer to a later click comes after whatever the
  // Return would have done: a second send would have come by then.
  ASSERT_TRUE(x_->click(main_, kSetupFin.x, kSetupFin.y));
  ASSERT_TRUE(rt::testing::AwaitTrue(
      [this] { return sends() > 1 || !x_->windows(kClientWindow).empty() || !x_->windows(kAlert).empty(); }))
      << "the main window answered nothing";
  EXPECT_NE(x_->screenshot(picture("after")), "");
  EXPECT_EQ(sends(), 1) << "the Return typed at the note sent the files again";
  const std::string clients = x_->awaitWindow(kClientWindow);
  ASSERT_NE(clients, "") << "the click on \"Setup FIN\" was not answered";
  ASSERT_TRUE(x_->awaitActive(clients));
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kClientWindow));
  ASSERT_TRUE(x_->activate(main_));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
}

}  // namespace
