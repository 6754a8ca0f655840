// The user's main road: start-up, a client and its figures typed with real
// keys, File, Exit.

#include "tests/app/keyboardlayout.h"
#include "tests/app/userroad.h"
#include "tests/support/await.h"
#include "tests/support/commalocale.h"

namespace {

using namespace userroad;

TEST_F(UserRoad, TheAlertOfAnEmptyFolderStaysInFrontWhenItsMainWindowIsClicked) {
  const std::string main = start();
  const std::string alert = x_->awaitWindow(kAlert);
  ASSERT_NE(alert, "") << "\"Stock reference tables not found\" did not show";
  ASSERT_TRUE(x_->awaitActive(alert));

  ASSERT_TRUE(x_->click(main, kEmptyPart.x, kEmptyPart.y));
  // The window manager acts on the click in its own time: the box must stay
  // above and keep the keys for as long as anyone looks.
  for (auto until = std::chrono::steady_clock::now() + 1500ms; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms))
    ASSERT_TRUE(Above(x_->stacking(), alert, main)) << "the alert went behind the main window";
  EXPECT_TRUE(x_->awaitActive(alert)) << "the alert does not take the main window's input";
  EXPECT_NE(x_->screenshot(picture("clicked")), "");

  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone(kAlert)) << "Enter did not close the alert";
  open(main, kSetupFin, kClientWindow);  // the program answers again
}

TEST_F(UserRoad, AClientAndItsFiguresTypedWithRealKeysAreStoredAsTyped) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"BCO2\", False, 10", "\"HAK1\", True, 10",
                                             "\"TAR1\", True, 0"}));
  const std::string main = start();
  const std::string longName =  // wider than its box
      "Kahu Deep Sea Fishing Company of the Southern Ocean, the Chatham Rise and the Campbell Plateau Limited";

  const std::string clients = open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("1234567"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type(longName));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "1234567|" + longName + "\n"),
            "1234567|" + longName + "\n");
  x_->screenshot(picture("client"));
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kClientWindow));

  open(main, kEnterFigures, kStockWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("HA"));  // the stock list finds HAK1 by its first letters
  x_->screenshot(picture("stocklist"));
  ASSERT_TRUE(x_->keys({"Return"}));  // takes it and goes on to the ACE
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("300"));
  ASSERT_TRUE(x_->keys({"Tab"}));
  ASSERT_TRUE(x_->type("100"));
  // A second thought on the ACE: back to it, all of it marked, typed over.
  ASSERT_TRUE(x_->keys({"shift+Tab", "shift+Tab", "ctrl+a"}));
  ASSERT_TRUE(x_->type("1500"));
  x_->screenshot(picture("figures"));
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string figures = "HAK1|1500|300|100|0\n";
  EXPECT_EQ(awaitRecords("A1234567.dbf", "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\", \"TACACE\"", figures), figures);
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kStockWindow));

  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\""),
            "HAK1|1500|300|100\n");
}

// A macron typed into a client's name, which the tables cannot hold: the name
// field puts in the plain letter and a note beside it says so, taking no key,
// and the name is stored as the field then shows it.
TEST_F(UserRoad, AMacronTypedIntoTheNameIsStoredAsItsPlainLetterAndTold) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  ASSERT_TRUE(AddToTheLayout(x_->display(), "amacron", "Amacron"));
  const std::string main = start();
  const std::string clients = open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type("Ng\u0101"));
  ASSERT_NE(awaitNote().id, "") << "no note told of the macron";
  EXPECT_NE(x_->screenshot(picture("told")), "");
  EXPECT_EQ(x_->activeWindow(), clients) << "the note took the focus";
  ASSERT_TRUE(x_->type("i Tahu"));
  x_->screenshot(picture("name"));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "7654321|Ngai Tahu\n"), "7654321|Ngai Tahu\n");
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kClientWindow));
  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
}

// A client a spreadsheet file saved as UTF-8 adds ("FIN ... not set up",
// Add) is stored in Windows-1252, as the program keeps its text: the name's
// e with a grave accent as its byte, its a with a macron as a, with a box
// that says so; another DBF reader reads CLIENTS.dbf as Windows-1252.
TEST_F(UserRoad, AClientASheetOfUtf8AddsIsStoredInWindows1252) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"TAR1\", True, 10"}));
  std::ofstream(path("sheet.csv"), std::ios::binary)
      << "8765432,Cr\xC3\xA8me Ng\xC4\x81ti\r\nStock,ACE,Catch,Carry,TACCACE\r\nSNA1,1000,300\r\nTAR1,50,0\r\n";
  const std::string main = start();
  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "t"}));
  const std::string dialog = x_->awaitWindow("Select CSV File from Spreadsheet");
  ASSERT_NE(dialog, "") << "the file dialog did not show";
  ASSERT_TRUE(x_->awaitActive(dialog));
  ASSERT_TRUE(x_->type(path("sheet.csv")));
  ASSERT_TRUE(x_->keys({"Return"}));
  const std::string question = x_->awaitWindow("^Choose Option$");
  ASSERT_NE(question, "") << "\"FIN :8765432 not set up\" did not show";
  ASSERT_TRUE(x_->awaitActive(question));
  ASSERT_TRUE(x_->keys({"a"}));  // Add
  const std::string told = x_->awaitWindow(kAlert);
  ASSERT_NE(told, "") << "no box told of the macron";
  ASSERT_TRUE(x_->awaitActive(told));
  EXPECT_NE(x_->screenshot(picture("told")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  EXPECT_NE(x_->awaitWindow(kStockWindow), "") << "the import did not end with the stock window";
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "8765432|Cr\u00E8me Ngati\n"),
            "8765432|Cr\u00E8me Ngati\n");
  EXPECT_EQ(awaitRecords("A8765432.dbf", "\"STOCK\", \"ACE\", \"CATCH\"", "SNA1|1000|300\nTAR1|50|0\n"),
            "SNA1|1000|300\nTAR1|50|0\n");
}

// "sēcrēt" typed at Create File's password prompt: the masked field takes no
// character no byte holds, a note says one was not put in and names none,
// and nothing in the logs names it; Esc then makes no file.
TEST_F(UserRoad, ALetterTheTablesCannotHoldTypedAtThePasswordPromptIsNotTakenNorNamed) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  ASSERT_TRUE(AddToTheLayout(x_->display(), "emacron", "Emacron"));
  const std::string main = start();
  open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("7654321"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type("Tahu Fishing"));
  saveClientAndClose("7654321");
  open(main, kEnterFigures, kStockWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("SN"));
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"Next"}));
  ASSERT_EQ(awaitRecords("A7654321.dbf", "\"STOCK\", \"ACE\"", "SNA1|1000\n"), "SNA1|1000\n");
  ASSERT_TRUE(x_->keys({"Escape"}));
  ASSERT_TRUE(x_->awaitWindowGone(kStockWindow));

  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "c"}));  // the one client's: no question which
  const std::string prompt = x_->awaitWindow("^ $");  // the prompt's title is a blank
  ASSERT_NE(prompt, "") << "no password prompt showed";
  ASSERT_TRUE(x_->awaitActive(prompt)) << "the password prompt did not take the focus";
  ASSERT_TRUE(x_->type("s\u0113cr\u0113t"));
  const Note note = awaitNote();
  ASSERT_NE(note.id, "") << "nothing told that a character was not put in";
  EXPECT_NE(x_->screenshot(picture("told")), "");
  EXPECT_EQ(coveredByNote(prompt, note), "") << "OK and Cancel must stay in sight and in reach";
  EXPECT_EQ(x_->activeWindow(), prompt) << "the note took the focus";
  EXPECT_EQ(x_->windows(kAlert), std::vector<std::string>{}) << "a box showed";
  ASSERT_TRUE(x_->keys({"Escape"}));  // "Must enter a Password - Aborting"
  const std::string aborted = x_->awaitWindow(kAlert);
  ASSERT_NE(aborted, "");
  ASSERT_TRUE(x_->awaitActive(aborted));
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone(kAlert));
  EXPECT_FALSE(fs::exists(path("A7654321.ADT")));
  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
  const std::string notes = programNotes();
  for (const char* named : {"U+0113", "macron", "\xC4\x93", "s\xE7"})
    EXPECT_EQ(notes.find(named), std::string::npos) << named << " in\n" << notes;
}

// A key whose release comes late, as on a busy machine, is a key held down:
// the desktop the tests start repeats no key, so it is typed once.
TEST_F(UserRoad, AKeyWhoseReleaseComesLateIsTypedOnce) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10"}));
  const std::string main = start();
  open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("1234567"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type("Held"));
  // Released a second later: past any repeat's delay.
  ASSERT_EQ(rt::testing::RunCommand({"xdotool", "keydown", "x", "sleep", "1", "keyup", "x"},
                                    {"DISPLAY=" + x_->display()}, rt::testing::kPatience)
                .exitCode,
            0);
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "1234567|Heldx\n"), "1234567|Heldx\n");
}

TEST_F(UserRoad, AStockTheClientHasAlreadyIsRefusedThroughRealKeys) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"HAK1\", True, 10"}));
  const std::string main = start();
  open(main, kSetupFin, kClientWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("1234567"));
  ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  ASSERT_TRUE(x_->type("Northern Catch Company"));
  ASSERT_NO_FATAL_FAILURE(saveClientAndClose("1234567"));

  const std::string stocks = open(main, kEnterFigures, kStockWindow);
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("HA"));
  ASSERT_TRUE(x_->keys({"Return"}));  // the list's HAK1, and on to the ACE
  ASSERT_TRUE(x_->type("1000"));
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string one = "HAK1|1000\n";
  ASSERT_EQ(awaitRecords("A1234567.dbf", "\"STOCK\", \"ACE\"", one), one);

  // The same stock again: the message names it and nothing is added.
  ASSERT_TRUE(x_->keys({"a"}));
  ASSERT_TRUE(x_->type("HA"));
  ASSERT_TRUE(x_->keys({"Return"}));
  const std::string refusal = x_->awaitWindow("^ $");
  ASSERT_NE(refusal, "") << "no message refused the stock";
  EXPECT_NE(x_->screenshot(picture("refused")), "");
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone("^ $"));
  ASSERT_TRUE(x_->awaitActive(stocks)) << "the stock window has the keys again";
  ASSERT_TRUE(x_->keys({"Next"}));  // PgDn saves nothing either
  ASSERT_NE(x_->awaitWindow("^ $"), "") << "the save was not refused";
  ASSERT_TRUE(x_->keys({"Return"}));
  ASSERT_TRUE(x_->awaitWindowGone("^ $"));
  ASSERT_TRUE(x_->keys({"Escape"}));  // cancels the add
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\""), one);

  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->keys({"alt+f", "x"}));
  EXPECT_EQ(x_->awaitExit(rt::testing::kPatience), 0) << "File, Exit did not end the program";
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\""), one);
}

// The stock window's figures hold whole numbers: what is typed after a
// decimal separator is refused, never added to the whole part.
class WholeFigures : public UserRoad {
 protected:
  // Types `figures` into ACE, Catch, Carry and TAC ACE of a new SNA1 record
  // of the program started with `env`, saves it, and returns what the
  // client's table holds once it holds `expected`, or after a while.
  std::string typeAndSave(const std::vector<std::string>& env, const std::vector<std::string>& figures,
                          const std::string& expected) {
    EXPECT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    EXPECT_TRUE(client::testing::WriteWithDbf(path("CLIENTS.dbf"), "F_FIN C(7); LEGALNAME C(200)",
                                              {"\"1234567\", \"Northern Catch Company\""}));
    EXPECT_TRUE(x_->start(VARNHOLT_PROGRAM, folder_.string(), env));
    const std::string main = x_->awaitWindow(kMainWindow);
    if (main.empty()) return "the main window did not appear";
    open(main, kEnterFigures, kStockWindow);
    EXPECT_TRUE(x_->keys({"a"}));
    EXPECT_TRUE(x_->type("SN"));
    EXPECT_TRUE(x_->keys({"Return"}));  // the list's SNA1, and on to the ACE
    for (size_t n = 0; n < figures.size(); ++n) {
      if (n > 0) {
        EXPECT_TRUE(x_->keys({"Tab"}));
      }
      EXPECT_TRUE(x_->type(figures[n]));
    }
    EXPECT_NE(x_->screenshot(picture("typed")), "");
    EXPECT_TRUE(x_->keys({"Next"}));
    return awaitRecords("A1234567.dbf", "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\", \"TACACE\"", expected);
  }
};

TEST_F(WholeFigures, DigitsTypedAfterThePointAreNotAddedToTheFigure) {
  const std::string expected = "SNA1|1234|0|100|12\n";
  EXPECT_EQ(typeAndSave({}, {"1234.6", "0.5", "100.49", "12.7"}, expected), expected);
}

TEST_F(WholeFigures, UnderADecimalCommaDigitsTypedAfterTheCommaAreNotAddedToTheFigure) {
  rt::testing::CommaDecimals comma;  // only to find the locale's name
  if (!comma) GTEST_SKIP() << rt::testing::CommaDecimals::kMissing;
  const std::string expected = "SNA1|1234|0|100|12\n";
  EXPECT_EQ(typeAndSave({"LC_ALL=", "LC_NUMERIC=" + comma.name()}, {"1234,6", "0,5", "100.49", "12,7"}, expected),
            expected);
}

}  // namespace
