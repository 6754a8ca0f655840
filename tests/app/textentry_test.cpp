// Text typed into the record windows with real keys on an X desktop: a
// letter the tables cannot hold is stored as its plain letter and told in a
// note beside the field, which takes no key; keys typed while another
// window's table wait counts stay where they were typed; a window the user
// comes back to goes on where its caret was.

#include <signal.h>

#include <cstdlib>
#include <optional>
#include <ostream>

#include "tests/app/keyboardlayout.h"
#include "tests/app/userroad.h"
#include "tests/client/tableholder.h"
#include "tests/support/await.h"

namespace userroad {
namespace {

constexpr char kTableWait[] = "^File Access Delay$";

class TextEntry : public UserRoad {
 protected:
  void SetUp() override {
    UserRoad::SetUp();
    ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                              {"\"SNA1\", True, 10"}));
    ASSERT_TRUE(AddToTheLayout(x_->display(), "amacron", "Amacron"));
  }
  // Types `text` into the focus at `msPerKey` milliseconds a key.
  bool typeAt(const std::string& text, int msPerKey) {
    return rt::testing::RunCommand({"xdotool", "type", "--delay", std::to_string(msPerKey), text},
                                   {"DISPLAY=" + x_->display()}, rt::testing::kPatience)
               .exitCode == 0;
  }
  // Adds a client in the client window: its FIN, then the name field.
  void newClient(const std::string& fin) {
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_TRUE(x_->type(fin));
    ASSERT_TRUE(x_->keys({"Tab", "Tab"}));
  }
  std::string clients() { return ReadWithDbfread(path("CLIENTS.dbf"), "\"F_FIN\", \"LEGALNAME\""); }
  // Makes `window` `width` by `height` pixels and waits until it is as high.
  void resize(const std::string& window, int width, int height) {
    ASSERT_TRUE(xdotool({"windowsize", window, std::to_string(width), std::to_string(height)}));
    ASSERT_TRUE(rt::testing::AwaitTrue(
        [&] {
          return x_->geometry(window).height == height;
        },
        rt::testing::kPatience, 50ms));
  }
  // Moves `window` to `x`, `y` on the screen, past its edges too, and waits
  // until it lies there.
  void moveTo(const std::string& window, int x, int y) {
    ASSERT_TRUE(xdotool({"windowmove", window, std::to_string(x), std::to_string(y)}));
    ASSERT_TRUE(rt::testing::AwaitTrue(
        [&] {
          const XSession::Geometry now = x_->geometry(window);
          return now.x == x && now.y == y;
        },
        rt::testing::kPatience, 50ms))
        << "the window lies at " << x_->geometry(window).x << ", " << x_->geometry(window).y;
  }
  bool xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return rt::testing::RunCommand(args, {"DISPLAY=" + x_->display()}, rt::testing::kPatience).exitCode == 0;
  }
  // Types "Nā" into the field with the focus, waits for the note that tells
  // of the ā, takes its picture as `step`, expects it whole on the screen
  // and over nothing of `window` nor of the windows `below` it, clicked away,
  // and types "i" on.
  void tellAndClickAway(const std::string& window, const std::string& step,
                        const std::vector<std::string>& below = {}) {
    ASSERT_TRUE(x_->type("N\u0101"));
    const Note note = awaitNote();
    ASSERT_NE(note.id, "") << "no note told of the macron";
    x_->screenshot(picture(step));
    EXPECT_TRUE(note.place.x >= 0 && note.place.y >= 0 && note.place.x + note.place.width <= 1280 &&
                note.place.y + note.place.height <= 1024)
        << "the note lies at " << note.place.x << ", " << note.place.y << ", " << note.place.width << " by "
        << note.place.height << ", not whole on the screen";
    EXPECT_EQ(coveredByNote(window, note, below), "");
    ASSERT_TRUE(x_->type("i"));
  }
};

int TypingRuns() {
  const char* runs = std::getenv("VARNHOLT_TYPING_RUNS");
  return runs ? std::max(1, std::atoi(runs)) : 20;
}

// "Māmā Ngā Tahi" typed at 100 ms a key, run after run: every key lands in
// the name, each ā as a, and the window tells it.
TEST_F(TextEntry, MacronsTypedAt100MsAKeyAreStoredPlainAndToldRunAfterRun) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  std::string expected;
  const int runs = TypingRuns();
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string fin = std::to_string(2000000 + run);
    ASSERT_NO_FATAL_FAILURE(newClient(fin));
    ASSERT_TRUE(typeAt("M\u0101m\u0101 Ng\u0101 Tahi", 100));
    EXPECT_NE(awaitNote().id, "") << "no note told of the macrons";
    if (run == 0) x_->screenshot(picture("told"));
    ASSERT_TRUE(x_->keys({"Next"}));
    expected += fin + "|Mama Nga Tahi\n";
    ASSERT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", expected), expected);
    ASSERT_TRUE(x_->awaitActive(window)) << "a box took the focus";
  }
}

// "Nā" with Tab or Enter right behind it: the ā is told in the client
// window, which keeps the focus, and stored as a.
TEST_F(TextEntry, ALetterChangedJustBeforeTabOrEnterIsToldInItsWindow) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  std::string expected;
  const std::pair<const char*, const char*> leaves[] = {{"3000001", "Tab"}, {"3000002", "Return"}};
  for (const auto& [fin, leave] : leaves) {
    SCOPED_TRACE(leave);
    ASSERT_NO_FATAL_FAILURE(newClient(fin));
    ASSERT_TRUE(x_->burst({"N", "amacron", leave}));
    EXPECT_NE(awaitNote().id, "") << "the window did not tell of the macron";
    x_->screenshot(picture(std::string("told_") + leave));
    EXPECT_EQ(x_->activeWindow(), window);
    ASSERT_TRUE(x_->keys({"Next"}));
    expected += std::string(fin) + "|Na\n";
    ASSERT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", expected), expected);
  }
}

// "Nā" typed into a field at the top, in the middle and at the bottom of the
// client window, and into one of the window made small: the note that tells
// of the ā covers nothing of the window, its frame included; a click on it
// takes it away and reaches nothing, and the "i" typed next goes on in the
// field. Moved and made whole again while the note shows, the window keeps
// it, and it again covers nothing.
TEST_F(TextEntry, TheNoteOfAChangedLetterCoversNothingOfItsWindow) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  ASSERT_NO_FATAL_FAILURE(newClient("5000001"));
  const struct {
    const char* where;
    std::vector<std::string> keys;  // from the field before
  } fields[] = {
      {"name_at_the_top", {}},
      {"contact_in_the_middle", std::vector<std::string>(5, "Tab")},
      {"signatory_at_the_bottom", std::vector<std::string>(7, "Tab")},
  };
  for (const auto& field : fields) {
    SCOPED_TRACE(field.where);
    if (!field.keys.empty()) {
      ASSERT_TRUE(x_->keys(field.keys));
    }
    ASSERT_NO_FATAL_FAILURE(tellAndClickAway(window, field.where));
  }
  const XSession::Geometry whole = x_->geometry(window);
  {
    SCOPED_TRACE("window made small");
    ASSERT_NO_FATAL_FAILURE(resize(window, 320, 160));
    ASSERT_NO_FATAL_FAILURE(tellAndClickAway(window, "small_window"));
  }
  {
    SCOPED_TRACE("window moved and resized while the note shows");
    ASSERT_TRUE(x_->type("\u0101"));
    const Note note = awaitNote();
    ASSERT_NE(note.id, "") << "no note told of the macron";
    x_->screenshot(picture("before_moved"));
    ASSERT_EQ(rt::testing::RunCommand({"xdotool", "windowmove", window, "200", "150"}, {"DISPLAY=" + x_->display()},
                                      rt::testing::kPatience)
                  .exitCode,
              0);
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return x_->geometry(window).x == 200; }, rt::testing::kPatience, 50ms));
    ASSERT_NO_FATAL_FAILURE(resize(window, whole.width, whole.height));
    XSession::Geometry last{};
    const auto still = [&] {
      const XSession::Geometry now = x_->geometry(note.id);
      const bool same = now.x == last.x && now.y == last.y && now.width == last.width;
      last = now;
      return same;
    };
    ASSERT_TRUE(rt::testing::AwaitTrue(still, rt::testing::kPatience, 200ms));
    ASSERT_NE(x_->popups(), std::vector<std::string>{}) << "the note went with the move";
    x_->screenshot(picture("resized"));
    EXPECT_EQ(coveredByNote(window, Note{note.id, last}), "");
  }
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string expected = "5000001|Nai|Nai|NaiNaia\n";
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\", \"CONTACT\", \"SIGN\"", expected), expected);
}

// "Nā" typed into the client window dragged half past the screen's right
// edge and half past its left edge: the note lies whole on the screen, over
// nothing of the window nor of the main window below it, and the "i" typed
// next goes on in the field.
TEST_F(TextEntry, TheNoteOfAChangedLetterLiesWholeOnTheScreen) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  ASSERT_NO_FATAL_FAILURE(newClient("5000002"));
  const XSession::Geometry whole = x_->geometry(window);
  const struct {
    const char* where;
    int x;
  } places[] = {
      {"half_past_the_right_edge", 1280 - whole.width / 2},
      {"half_past_the_left_edge", -whole.width / 2},
  };
  std::string name;
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    ASSERT_NO_FATAL_FAILURE(moveTo(window, place.x, whole.y));
    ASSERT_NO_FATAL_FAILURE(tellAndClickAway(window, place.where, {main}));
    name += "Nai";
  }
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string expected = "5000002|" + name + "\n";
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", expected), expected);
}

// "Nā" typed into the client window made small and put beside the main
// window's buttons (the main window moved to its right), then with its name
// field beside the main window's status bar: the note covers nothing of
// either window.
TEST_F(TextEntry, TheNoteBesideASmallWindowCoversNothingOfTheMainWindow) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  ASSERT_NO_FATAL_FAILURE(newClient("5000003"));
  ASSERT_NO_FATAL_FAILURE(resize(window, 320, 160));
  const XSession::Geometry mainAt = x_->geometry(main), mainFramed = framed(main);
  const struct {
    const char* where;
    int mainX;  // where the main window lies across
    int y;      // where the client window lies down
  } places[] = {
      {"beside_the_buttons", 1030, 60},
      {"beside_the_status_bar", mainAt.x, mainFramed.y + mainFramed.height - 120},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.where);
    ASSERT_NO_FATAL_FAILURE(moveTo(main, place.mainX, mainAt.y));
    ASSERT_NO_FATAL_FAILURE(moveTo(window, 740, place.y));
    ASSERT_TRUE(x_->activate(window));
    ASSERT_NO_FATAL_FAILURE(tellAndClickAway(window, place.where, {main}));
  }
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "5000003|NaiNai\n"), "5000003|NaiNai\n");
}

// "ā" typed into the client window and at once a click on the main window,
// given as one moment: the letter is handled once the client window has
// lost the keys. Its note does not show while the main window has them; it
// shows when the user goes back to the client window, covering nothing, and
// the "i" typed next goes on in the field.
TEST_F(TextEntry, ALetterHandledJustAfterAClickOnAnotherWindowIsToldOnReturn) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  ASSERT_NO_FATAL_FAILURE(newClient("5000004"));
  ASSERT_TRUE(x_->type("N"));
  // The two windows side by side, so that the client window shows
  // whichever of them is on top.
  ASSERT_NO_FATAL_FAILURE(resize(main, 700, 600));
  ASSERT_NO_FATAL_FAILURE(moveTo(window, 760, 60));
  const XSession::Geometry client = x_->geometry(window);
  const XSession::Geometry shown{client.x, client.y, std::min(client.width, 1280 - client.x),
                                 std::min(client.height, 1024 - client.y)};
  ASSERT_TRUE(x_->activate(main));
  const std::vector<uint32_t> without = x_->awaitStill(shown);  // "N", and no caret without the keys
  ASSERT_TRUE(x_->activate(window));
  ASSERT_TRUE(x_->pause());
  ASSERT_TRUE(x_->type("\u0101"));
  ASSERT_TRUE(x_->click(main, 600, 400));  // right of its buttons
  ASSERT_TRUE(x_->release());
  ASSERT_TRUE(x_->awaitActive(main));
  // The field shows the a once the letter is handled, its note told before.
  ASSERT_TRUE(x_->awaitRedrawn(shown, without)) << "the letter was not handled";
  x_->screenshot(picture("handled"));
  for (const std::string& popup : x_->popups())
    EXPECT_EQ(x_->pixelsOfColour(kNoteYellow, x_->geometry(popup)), 0) << "a note shows over the main window";
  ASSERT_TRUE(x_->activate(window));
  const Note note = awaitNote();
  ASSERT_NE(note.id, "") << "no note told of the macron on return";
  x_->screenshot(picture("told_on_return"));
  EXPECT_EQ(x_->activeWindow(), window) << "the note took the keys";
  EXPECT_EQ(coveredByNote(window, note, {main}), "");
  ASSERT_TRUE(x_->type("i"));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "5000004|Nai\n"), "5000004|Nai\n");
}

// How the user comes to type into the client window while the stock
// window's thread waits for a table another copy holds.
struct TableWaitCase {
  const char* name;
  bool typingWhenItCame;  // in the client window when the wait window came, or back there once it showed
};
class TableWaitTyping : public TextEntry, public ::testing::WithParamInterface<TableWaitCase> {};

// Keys typed into the client window while the stock window's thread waits
// for a table another copy holds, its "File Access Delay" counting: every
// one lands in the client window's fields, whether the user went back to the
// client window once the wait window showed or was typing there when it
// came (the wait window takes no focus from another thread's window).
TEST_P(TableWaitTyping, KeysTypedWhileAnotherWindowsTableWaitCountsLandWhereTyped) {
  {  // a client with its stock table, for the stock window to open
    const std::string main = start();
    open(main, kSetupFin, kClientWindow);
    ASSERT_NO_FATAL_FAILURE(newClient("1234567"));
    ASSERT_NO_FATAL_FAILURE(saveClientAndClose("1234567"));
    open(main, kEnterFigures, kStockWindow);
    ASSERT_TRUE(x_->signal(SIGTERM));
    ASSERT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
  }
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  std::optional<client::testing::Holder> holder;
  holder.emplace(path("A1234567.dbf"), "excl");
  if (GetParam().typingWhenItCame) {
    // The stock window started and the client window active again, as one
    // moment for the program: its wait begins with the focus there.
    ASSERT_TRUE(x_->pause());
    ASSERT_TRUE(x_->click(main, kEnterFigures.x, kEnterFigures.y));
    ASSERT_TRUE(x_->activate(window));
    ASSERT_TRUE(x_->release());
    ASSERT_NO_FATAL_FAILURE(newClient("7654321"));
    ASSERT_NE(x_->awaitWindow(kTableWait), "") << "the wait for the table did not begin";
  } else {
    ASSERT_TRUE(x_->activate(main));
    ASSERT_TRUE(x_->click(main, kEnterFigures.x, kEnterFigures.y));
    ASSERT_NE(x_->awaitWindow(kTableWait), "") << "the wait for the table did not begin";
    ASSERT_TRUE(x_->activate(window));
    ASSERT_NO_FATAL_FAILURE(newClient("7654321"));
  }
  const std::string name = "Typed while another window waits";  // 32 keys over several of the wait's ticks
  ASSERT_TRUE(typeAt(name, 150));
  x_->screenshot(picture("typed"));
  EXPECT_EQ(x_->activeWindow(), window) << "the wait window took the focus";
  EXPECT_NE(x_->windows(kTableWait).size(), 0u) << "the wait ended before the keys did";
  ASSERT_TRUE(x_->keys({"Next"}));
  const std::string expected = "1234567|\n7654321|" + name + "\n";
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", expected), expected);
  holder.reset();
}

std::string TableWaitCaseName(const ::testing::TestParamInfo<TableWaitCase>& info) { return info.param.name; }
void PrintTo(const TableWaitCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(BackOnceItShowedOrTypingWhenItCame, TableWaitTyping,
                         ::testing::Values(TableWaitCase{"BackOnceItShowed", false},
                                           TableWaitCase{"TypingWhenItCame", true}),
                         TableWaitCaseName);

// "Ab", another window activated, the client window activated again, "Z":
// the field goes on after "Ab", in the overwrite mode the window starts in.
TEST_F(TextEntry, AWindowActivatedAgainKeepsItsFieldsCaret) {
  const std::string main = start();
  const std::string window = open(main, kSetupFin, kClientWindow);
  ASSERT_NO_FATAL_FAILURE(newClient("4000001"));
  ASSERT_TRUE(x_->type("Ab"));
  ASSERT_TRUE(x_->activate(main));
  ASSERT_TRUE(x_->activate(window));
  ASSERT_TRUE(x_->type("Z"));
  x_->screenshot(picture("back"));
  ASSERT_TRUE(x_->keys({"Next"}));
  EXPECT_EQ(awaitRecords("CLIENTS.dbf", "\"F_FIN\", \"LEGALNAME\"", "4000001|AbZ\n"), "4000001|AbZ\n");
}

}  // namespace
}  // namespace userroad
