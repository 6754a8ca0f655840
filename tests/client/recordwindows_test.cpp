// The client and stock figures windows driven through real keys: the key
// handler's modes as key sequences, the carry rules at the Carry field and
// at the save, a record another process holds, and a session that adds a
// client and its stocks, read back by an independent DBF reader.

#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QWidget>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "client/clientstocktable.h"
#include "client/clientwindow.h"
#include "client/entryprompts.h"
#include "client/stockwindow.h"
#include "client/tablecatalogue.h"
#include "client/tableopening.h"
#include "library/controls/listbox.h"
#include "library/controls/statusbar.h"
#include "library/window/dialogwindow.h"
#include "library/window/openedits.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/os/diskrecorder.h"
#include "runtime/table/tablefunctions.h"
#include "tests/client/datafolder.h"
#include "tests/client/dbfpeer.h"
#include "tests/client/stockfixtures.h"
#include "tests/client/tableholder.h"
#include "tests/runtime/gui/harness.h"

namespace client {
namespace {

using rt::Value;
using rt::gui::testing::PumpPending;
using testing::ReadWithDbfread;

// One step of a key sequence: a key, or a text typed into the focused field.
struct Step {
  // Play looks at the text first, so a step made by T leaves this key unused.
  Qt::Key key = Qt::Key_unknown;
  const char* text = nullptr;
  Qt::KeyboardModifiers mods = Qt::NoModifier;
};
Step K(Qt::Key key) { return {key}; }
Step T(const char* text) { return {Qt::Key_unknown, text}; }
// Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
Step BackTab() { return {Qt::Key_Backtab, nullptr, Qt::ShiftModifier}; }

// Pending events are handled after each step, so that a change of mode or focus has taken effect
// before the next key is sent. Without that, a text could reach the field the key before it was
// meant to leave.
void Play(const EntryScreen& screen, const std::vector<Step>& steps) {
  for (const Step& s : steps) {
    if (s.text)
      rt::gui::testing::TypeText(screen.win, QString::fromLatin1(s.text));
    else
      rt::gui::testing::Type(screen.win, s.key, s.mods);
    PumpPending();
  }
}

// The visible records' first field, trimmed, in the current order.
std::vector<std::string> Column1() {
  // The walk moves the record pointer of the selected table, which the window under test also
  // stands on, so the position is noted first and put back at the end. With deleted records
  // hidden, the walk passes them over.
  const long at = rt::RecNo();
  std::vector<std::string> values;
  for (rt::DbGoTop(); !rt::Eof(); rt::DbSkip(1)) values.push_back(rt::Trim(rt::FieldGet(1).textOr("")));
  rt::DbGoto(at);
  return values;
}

// The switches the program runs with (deleted records hidden, soft seek),
// typing over the text, for one scenario.
struct ProgramSettings {
  // Set returns the earlier value, so each member's initialiser switches a setting and keeps what
  // the destructor puts back. With insert off, a text typed into a filled field replaces what is
  // there: 4444444 typed at the start of 1111111 leaves 4444444, with no need to empty the field
  // first.
  Value insert = rt::Set(rt::set::kInsert, Value(false));
  Value deleted = rt::Set(rt::set::kDeleted, Value(true));
  Value softSeek = rt::Set(rt::set::kSoftSeek, Value(true));
  ~ProgramSettings() {
    rt::Set(rt::set::kInsert, insert);
    rt::Set(rt::set::kDeleted, deleted);
    rt::Set(rt::set::kSoftSeek, softSeek);
  }
};

// The marker tells the end of the table from a record whose first field is blank, which gives "".
std::string Current1() { return rt::Eof() ? "<end>" : rt::Trim(rt::FieldGet(1).textOr("")); }

// Keys played into the stock window from the start, and what they leave: the
// window's mode, what it said, the table's stocks in index order.
struct StockCase {
  const char* name;
  std::vector<Step> steps;
  const char* mode;
  std::vector<std::string> said;
  std::vector<std::string> stocks;
};

// Gives each test a data folder with its tables and replaces the boxes that would wait for a user.
// What the program says goes into said, in order, and the answers come from the test, so a key
// sequence runs through without stopping.
class RecordWindowsTest : public testing::DataFolder {
 protected:
  void SetUp() override {
    DataFolder::SetUp();
    testing::MakeStocks(folder());
    kpCheckDbf();
    // The answers are fixed: a question gets notifyAnswer, a choice among clients gets the first,
    // and the tab view gets false. SetEntryPrompts hands back the earlier set, which TearDown
    // needs.
    previous_ = SetEntryPrompts({[this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
                                   said.push_back(lines.empty() ? "" : lines.front());
                                   return notifyAnswer;
                                 },
                                 [this](const std::string& text) { said.push_back(text); },
                                 [](const std::vector<std::string>&, const std::string&) { return 1; },
                                 [](const TabViewArgs&) { return false; }});
  }
  void TearDown() override {
    // The replaced prompts point into this fixture, so they must be taken out before it is gone.
    SetEntryPrompts(previous_);
    DataFolder::TearDown();
  }
  // Opens the shared tables in this thread with CLIENTS current, holding `fins`.
  void OpenClients(const std::vector<std::string>& fins) {
    // The FIN also goes into the name, as in "Client 1111111", which is how the delete question
    // can be checked word for word. Called with an empty list, it just opens the tables and stands
    // on the first record.
    tUseDbf(Value(false));
    rt::DbSelectArea(Value("Clients"));
    for (const std::string& fin : fins) {
      rt::DbAppend();
      rt::FieldPut(1, Value(fin));
      rt::FieldPut(2, Value("Client " + fin));
    }
    // In a shared table an appended record stays locked, so the locks are let go before a window
    // asks for its own.
    rt::DbUnlock();
    rt::DbGoTop();
  }
  // The stock window over the first client's table, with `stocks` in it.
  EntryScreen OpenStocks(const std::vector<std::string>& stocks) {
    OpenClients({"1234567"});
    // The choice is read while CLIENTS is the selected table. Opening the stock table selects that
    // one instead, and the appends below go into it.
    const std::string client = ClientChoices().front();
    EXPECT_FALSE(OpenClientStockTable("1234567").has_value());
    for (const std::string& stock : stocks) {
      rt::DbAppend();
      rt::FieldPut(1, Value(stock));
    }
    rt::DbCommit();  // on the disk before the window opens
    rt::DbUnlock();
    rt::DbGoTop();
    return BuildStockWindow(client);
  }

  // The stock window over `records` (stocks), or the client window over
  // `records` (FINs).
  EntryScreen OpenRecordWindow(bool stockWindow, const std::vector<std::string>& records) {
    // The stock window gets a single client, 1234567, so its figures are in A1234567.dbf, the name
    // the tests look for.
    if (stockWindow) return OpenStocks(records);
    OpenClients(records);
    return BuildClientWindow();
  }

  // Each case in a stock window over a table that holds `stocks`, made afresh.
  void PlayStockCases(const std::vector<std::string>& stocks, const std::vector<StockCase>& cases);

  // Grows through the whole test, so tests that run several cases or stages clear it before they
  // compare it as a whole.
  std::vector<std::string> said;
  // 2 answers Yes to the delete question and 1 answers No.
  int notifyAnswer = 2;

 private:
  EntryPrompts previous_;
};

// The close event is posted before the window's loop is run: the loop finds it waiting and ends,
// where otherwise it would wait for a user. Going through RunEntryScreen means the window's own
// closing steps run too.
void Close(EntryScreen& screen) {
  screen.win->post(rt::gui::event::kClose);
  RunEntryScreen(screen);
}

constexpr char kAgentFinRefused[] = "An Agent FIN is 7 digits, or blank when the client sends for itself.";

TEST_F(RecordWindowsTest, ClientWindowModesAsKeySequences) {
  struct Case {
    const char* name;
    std::vector<std::string> clients;
    std::vector<Step> steps;
    int answer;  // to the delete question
    const char* mode;
    std::vector<std::string> fins;  // the visible records afterwards
    // "<end>" while an add is open as well as on an empty table, since the new record is appended
    // at the save and the pointer stands past the last one until then.
    const char* shown;              // the current record's FIN
    std::vector<std::string> said;
  };
  const std::vector<std::string> two = {"1111111", "2222222"};
  // Fields are checked both on leaving them and at the save: "12a" is refused at Tab, while the
  // six digits 840001 are refused at PgDn without leaving the field. A refusal keeps the mode, so
  // the text can be corrected. The visible FINs are in record order, not sorted: 4444444 stays
  // ahead of 2222222 after the edit. D pressed during an add asks nothing and deletes nothing.
  const Case cases[] = {
      {"A then Esc", two, {K(Qt::Key_A), T("3333333"), K(Qt::Key_Escape)}, 2, "view", two, "1111111", {}},
      {"A then PgDn", two, {K(Qt::Key_A), T("3333333"), K(Qt::Key_PageDown)}, 2, "view",
       {"1111111", "2222222", "3333333"}, "3333333", {}},
      {"E then PgDn", two, {K(Qt::Key_E), T("4444444"), K(Qt::Key_PageDown)}, 2, "view", {"4444444", "2222222"},
       "4444444", {}},
      {"E then Esc", two, {K(Qt::Key_E), T("4444444"), K(Qt::Key_Escape)}, 2, "view", two, "1111111", {}},
      {"D answered Yes", two, {K(Qt::Key_D)}, 2, "view", {"2222222"}, "2222222",
       {"Are you sure you want to Delete 1111111: Client 1111111"}},
      {"D answered No", two, {K(Qt::Key_D)}, 1, "view", two, "1111111",
       {"Are you sure you want to Delete 1111111: Client 1111111"}},
      {"D on the last record", two, {K(Qt::Key_End), K(Qt::Key_D)}, 2, "view", {"1111111"}, "1111111",
       {"Are you sure you want to Delete 2222222: Client 2222222"}},
      {"D on an empty table", {}, {K(Qt::Key_D)}, 2, "view", {}, "<end>", {}},
      {"E on an empty table", {}, {K(Qt::Key_E)}, 2, "view", {}, "<end>", {}},
      {"D at the end of the table", two, {K(Qt::Key_A), K(Qt::Key_D)}, 2, "add", two, "<end>", {}},
      {"Down, Down stays on the last", two, {K(Qt::Key_Down), K(Qt::Key_Down)}, 2, "view", two, "2222222", {}},
      {"a FIN used by another client", two, {K(Qt::Key_A), T("2222222"), K(Qt::Key_PageDown)}, 2, "add", two,
       "<end>", {"FIN 2222222 is already set up for another client."}},
      {"a FIN of the wrong form", two, {K(Qt::Key_A), T("12a"), K(Qt::Key_Tab)}, 2, "add", two, "<end>",
       {"A FIN is 7 digits."}},
      {"a FIN emptied at an edit", two, {K(Qt::Key_E), K(Qt::Key_Delete), K(Qt::Key_PageDown)}, 2, "edit", two,
       "1111111", {"A FIN is 7 digits."}},
      {"an agent FIN with a letter", two, {K(Qt::Key_A), T("3333333"), K(Qt::Key_Tab), T("84x0001"), K(Qt::Key_Tab)},
       2, "add", two, "<end>", {kAgentFinRefused}},
      {"an agent FIN too short, saved", two,
       {K(Qt::Key_A), T("3333333"), K(Qt::Key_Tab), T("840001"), K(Qt::Key_PageDown)}, 2, "add", two, "<end>",
       {kAgentFinRefused}},
      {"an agent FIN of seven digits", two,
       {K(Qt::Key_A), T("3333333"), K(Qt::Key_Tab), T("8400001"), K(Qt::Key_PageDown)}, 2, "view",
       {"1111111", "2222222", "3333333"}, "3333333", {}},
  };
  for (const Case& c : cases) {
    rt::gui::testing::RunScenario([&] {
      const ProgramSettings settings;
      said.clear();
      notifyAnswer = c.answer;
      OpenClients(c.clients);
      EntryScreen screen = BuildClientWindow();
      Play(screen, c.steps);
      // The mode and record are looked at before Close, which ends an open add or edit and closes
      // the tables.
      EXPECT_EQ(screen.win->cMode, c.mode) << c.name;
      EXPECT_EQ(Current1(), c.shown) << c.name;
      EXPECT_EQ(Column1(), c.fins) << c.name;
      EXPECT_EQ(said, c.said) << c.name;
      Close(screen);
    });
    // The table is removed and made anew, so that the next case starts without this one's clients.
    std::filesystem::remove(path("CLIENTS.dbf"));
    kpCheckDbf();
  }
}

TEST_F(RecordWindowsTest, EscInViewModeClosesTheWindow) {
  rt::gui::testing::RunScenario([&] {
    OpenClients({"1111111"});
    EntryScreen screen = BuildClientWindow();
    // The key is sent without Play, whose handling of pending events could use up the close event
    // before the line below watches for it. As no window loop runs here, the window is destroyed
    // directly afterwards.
    rt::gui::testing::Type(screen.win, Qt::Key_Escape);
    EXPECT_TRUE(rt::DispatchEventsUntil([](int last) { return last == rt::gui::event::kClose; }, Value(200)));
    screen.win->destroy();
  });
}

TEST_F(RecordWindowsTest, DeletingAClientErasesItsStockTableUnlessItIsInUse) {
  rt::gui::testing::RunScenario([&] {
    const ProgramSettings settings;
    OpenClients({"1234567", "2222222"});
    // Opened to have the client's stock table made on the disk, then closed again so that the test
    // does not hold it itself. CLIENTS must be selected again before its window is built.
    ASSERT_FALSE(OpenClientStockTable("1234567").has_value());
    rt::DbCloseArea();
    rt::DbSelectArea(Value("Clients"));
    EntryScreen screen = BuildClientWindow();
    {
      // Another process has the table to itself until this block ends. The delete question is
      // answered Yes, so the refusal is the second thing said, and both the client and the file
      // must still be there. The same key outside the block then goes through.
      testing::Holder holder(path("A1234567.dbf"), "excl");
      Play(screen, {K(Qt::Key_D)});
      EXPECT_EQ(said.back(), "The stock figures of FIN 1234567 are in use: the client is kept.");
      EXPECT_EQ(Column1(), (std::vector<std::string>{"1234567", "2222222"}));
      EXPECT_TRUE(exists("A1234567.dbf"));
    }
    Play(screen, {K(Qt::Key_D)});
    EXPECT_EQ(Column1(), (std::vector<std::string>{"2222222"}));
    EXPECT_FALSE(exists("A1234567.dbf"));
    EXPECT_TRUE(exists("A1234567.ntx")) << "the index stays, to be rebuilt at the next use";
    Close(screen);
  });
}

TEST_F(RecordWindowsTest, AChangedFinTakesTheClientsStockTableAlongUnlessItCannot) {
  rt::gui::testing::RunScenario([&] {
    const ProgramSettings settings;
    OpenClients({"1234567", "2222222"});
    // The function passed in fills the new table. Its figures, SNA1 with 500, are read back at the
    // end of the test to show that they moved with the FIN and were not made afresh.
    ASSERT_FALSE(OpenClientStockTable("1234567", [] {
                   rt::DbAppend();
                   rt::FieldPut(1, Value("SNA1"));
                   rt::FieldPut(2, Value(500));
                 }).has_value());
    rt::DbCloseArea();
    rt::DbSelectArea(Value("Clients"));
    EntryScreen screen = BuildClientWindow();
    // Played four times: three times something stands in the way, the fourth time nothing does.
    // Each refusal leaves the edit open with the new FIN typed in, so Esc has to come before the
    // next try.
    const std::vector<Step> changeFin = {K(Qt::Key_E), T("7654321"), K(Qt::Key_PageDown)};
    const std::vector<std::string> unchanged = {"1234567", "2222222"};
    {
      testing::Holder holder(path("A1234567.dbf"));
      said.clear();
      Play(screen, changeFin);
      EXPECT_EQ(screen.win->cMode, "edit");
      EXPECT_EQ(said, std::vector<std::string>{"The FIN stays 1234567: its stock figures (A1234567.dbf) are in use "
                                               "or cannot be moved. Please try again later."});
      Play(screen, {K(Qt::Key_Escape)});
      EXPECT_EQ(Column1(), unchanged);
    }
    // Now the table is free, but the new FIN has figures already. Moving onto them would lose one
    // of the two sets, so the change is refused and both old files keep their names.
    std::filesystem::copy_file(path("A1234567.dbf"), path("A7654321.dbf"));
    said.clear();
    Play(screen, changeFin);
    EXPECT_EQ(said, std::vector<std::string>{
                        "The FIN stays 1234567: stock figures of FIN 7654321 exist already (A7654321.dbf)."});
    Play(screen, {K(Qt::Key_Escape)});
    EXPECT_EQ(Column1(), unchanged);
    EXPECT_TRUE(exists("A1234567.dbf"));
    EXPECT_TRUE(exists("A1234567.ntx"));

    std::filesystem::remove(path("A7654321.dbf"));
    // A directory at the index's new name blocks the second of two moves. By then the table has
    // its new name already, so the refusal must also undo that move; otherwise the client's FIN
    // and its table's name would no longer match.
    std::filesystem::create_directory(path("A7654321.ntx"));  // the index cannot follow
    said.clear();
    Play(screen, changeFin);
    EXPECT_EQ(said, std::vector<std::string>{"The FIN stays 1234567: the index A1234567.ntx is in use or cannot be "
                                             "moved. Please try again later."});
    EXPECT_TRUE(exists("A1234567.dbf")) << "the table went back under the FIN it keeps";
    EXPECT_FALSE(exists("A7654321.dbf"));
    Play(screen, {K(Qt::Key_Escape)});
    EXPECT_EQ(Column1(), unchanged);
    std::filesystem::remove(path("A7654321.ntx"));

    Play(screen, changeFin);
    EXPECT_EQ(screen.win->cMode, "view");
    EXPECT_EQ(Column1(), (std::vector<std::string>{"7654321", "2222222"}));
    EXPECT_FALSE(exists("A1234567.dbf"));
    EXPECT_FALSE(exists("A1234567.ntx"));
    EXPECT_TRUE(exists("A7654321.ntx"));

    // A client without figures takes over none left under its new FIN.
    std::filesystem::copy_file(path("A7654321.dbf"), path("A3333333.dbf"));
    said.clear();
    // The second client, 2222222, has no stock table to move, yet the change must still look for
    // one under the new FIN. Otherwise the client would silently take over figures that are not
    // its own.
    Play(screen, {K(Qt::Key_Down), K(Qt::Key_E), T("3333333"), K(Qt::Key_PageDown)});
    EXPECT_EQ(said, std::vector<std::string>{
                        "The FIN stays 2222222: stock figures of FIN 3333333 exist already (A3333333.dbf)."});
    Play(screen, {K(Qt::Key_Escape)});
    EXPECT_EQ(Column1(), (std::vector<std::string>{"7654321", "2222222"}));
    Close(screen);
  });
  // The window closed its tables when it ended, so the moved table is opened again by its path.
  ASSERT_TRUE(rt::DbUseArea(Value(true), {}, path("A7654321.dbf"), {}, Value(true)));
  EXPECT_EQ(rt::Trim(rt::FieldGet(1).textOr("")), "SNA1");
  EXPECT_EQ(rt::FieldGet(2).numOr(0), 500) << "the figures went with the FIN";
  rt::DbCloseArea();
}

TEST_F(RecordWindowsTest, AnEmptyClientTableOpensAtTheEndAndTheWindowCannotGrow) {
  rt::gui::testing::RunScenario([&] {
    OpenClients({});
    EntryScreen screen = BuildClientWindow();
    EXPECT_TRUE(rt::Eof());
    // At the end of a table the record number is one more than the count, so an empty table shows
    // record 1 of 0.
    EXPECT_EQ(screen.win->oSbar3.as<kpcStatBar>()->oTxt->caption, Value("Record 1/0"));
    const rt::gui::Size size = screen.win->currentSize();
    // The largest size equals the current one, which leaves no room to grow. The array counts from
    // 1: width, then height.
    ASSERT_TRUE(screen.win->maxSize.isArray());
    EXPECT_EQ(screen.win->maxSize.array()->get(1), Value(size.w));
    EXPECT_EQ(screen.win->maxSize.array()->get(2), Value(size.h));
    Close(screen);
  });
}

TEST_F(RecordWindowsTest, ClosingInTheMiddleOfAnAddLeavesTheTableUnchanged) {
  rt::gui::testing::RunScenario([&] {
    const ProgramSettings settings;
    OpenClients({"1111111"});
    EntryScreen screen = BuildClientWindow();
    // The FIN is typed but not saved, so the window counts as one open edit.
    Play(screen, {K(Qt::Key_A), T("2222222")});
    EXPECT_EQ(window::OpenEdits().size(), 1u) << "the program's end would ask about it";
    Close(screen);
    EXPECT_TRUE(window::OpenEdits().empty());
    // Closing the window closed the tables. They are opened again, with nothing appended, to see
    // what was stored.
    OpenClients({});
    EXPECT_EQ(Column1(), (std::vector<std::string>{"1111111"}));
  });
}

TEST_F(RecordWindowsTest, TheStockWindowOpensForNoClientWithoutASevenDigitFin) {
  struct Case {
    std::vector<std::string> clients;
    // The answer to the choice among clients: a position counted from 1, or 0 for a cancelled
    // choice.
    int chosen;
    std::vector<std::string> said;
  };
  // The FIN field is seven wide, so 12345 comes back with two blanks behind it, and the message
  // shows them inside its quotes. The checks after the loop look for a table under both the
  // trimmed and the padded name.
  const Case cases[] = {
      {{}, 1, {"Setup FIN first"}},
      {{"1111111", "2222222"}, 0, {"Setup FIN first"}},  // the choice cancelled
      {{"12345"}, 1, {"\"12345  \" is not a 7-digit FIN: it names no stock table."}},
  };
  for (const Case& c : cases) {
    // The returned set is dropped on purpose: it is the fixture's own, and TearDown restores the
    // one kept in SetUp.
    SetEntryPrompts({[this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
                       said.push_back(lines.front());
                       return 1;
                     },
                     [this](const std::string& text) { said.push_back(text); },
                     [&c](const std::vector<std::string>&, const std::string&) { return c.chosen; },
                     [](const TabViewArgs&) { return false; }});
    rt::gui::testing::RunScenario([&] {
      said.clear();
      OpenClients(c.clients);
      // ACECC opens the tables by itself, as it does when the program calls it, so the test must
      // not leave its own open.
      rt::DbCloseAll();
      ACECC();
      EXPECT_EQ(said, c.said);
      EXPECT_FALSE(rt::Used()) << "no table is left open";
    });
    std::filesystem::remove(path("CLIENTS.dbf"));
    kpCheckDbf();
  }
  EXPECT_FALSE(exists("A12345.dbf"));
  EXPECT_FALSE(exists("A12345  .dbf"));
}

TEST_F(RecordWindowsTest, TheStockWindowOpensOnTheOneClientOrTheOneChosen) {
  struct Case {
    std::vector<std::string> clients;
    int chosen;
    int choices;  // times the user was asked
    const char* table;
  };
  // A single client is taken without asking, so its answer of 0 goes unused. With two clients the
  // user is asked once, and the answer 2 takes the second.
  const Case cases[] = {
      {{"1111111"}, 0, 0, "A1111111.dbf"},
      {{"1111111", "2222222"}, 2, 1, "A2222222.dbf"},
  };
  for (const Case& c : cases) {
    int asked = 0;
    SetEntryPrompts({[this](const std::vector<std::string>& lines, const std::vector<std::string>&) {
                       said.push_back(lines.front());
                       return 1;
                     },
                     [this](const std::string& text) { said.push_back(text); },
                     [&](const std::vector<std::string>&, const std::string&) {
                       ++asked;
                       return c.chosen;
                     },
                     [](const TabViewArgs&) { return false; }});
    rt::gui::testing::RunScenario([&] {
      said.clear();
      OpenClients(c.clients);
      rt::DbCloseAll();
      rt::PostAppEvent(rt::gui::event::kClose);  // ends the window's loop once it is built
      ACECC();
      EXPECT_TRUE(said.empty());
      EXPECT_FALSE(rt::Used()) << "closing the window closed the thread's tables";
    });
    EXPECT_EQ(asked, c.choices);
    EXPECT_TRUE(exists(c.table)) << c.table;
    std::filesystem::remove(path("CLIENTS.dbf"));
    kpCheckDbf();
  }
}

// Each case has its own scenario and settings and starts from tables made anew. The index file is
// left where it is, so from the second case on a new stock table opens beside the index of the one
// before.
void RecordWindowsTest::PlayStockCases(const std::vector<std::string>& stocks, const std::vector<StockCase>& cases) {
  for (const StockCase& c : cases) {
    rt::gui::testing::RunScenario([&] {
      const ProgramSettings settings;
      said.clear();
      EntryScreen screen = OpenStocks(stocks);
      Play(screen, c.steps);
      EXPECT_EQ(screen.win->cMode, c.mode) << c.name;
      EXPECT_EQ(said, c.said) << c.name;
      EXPECT_EQ(Column1(), c.stocks) << c.name;
      Close(screen);
    });
    std::filesystem::remove(path("A1234567.dbf"));
    std::filesystem::remove(path("CLIENTS.dbf"));
    kpCheckDbf();
  }
}

TEST_F(RecordWindowsTest, CarryIsCheckedAtItsFieldAndAgainAtTheSave) {
  // Stock, ACE, Catch, Carry: SNA1 may carry 10 % of ACE.
  const Step add = K(Qt::Key_A), tab = K(Qt::Key_Tab), save = K(Qt::Key_PageDown);
  // With an ACE of 1000, SNA1 may carry 100: 100 is saved and 101 refused. In the case that lowers
  // ACE, the carry of 100 passes at its field. Tab goes on to the fifth field, and three steps
  // back reach ACE, where 500 brings the maximum down to 50. The carry field is not visited again,
  // so the check at the save has to catch it. ZZZ9 is held back without a message.
  PlayStockCases({}, {
      {"within the maximum", {add, T("sna1"), tab, T("1000"), tab, T("300"), tab, T("100"), save}, "view", {},
       {"SNA1"}},
      {"above the maximum", {add, T("SNA1"), tab, T("1000"), tab, T("300"), tab, T("101"), tab}, "add",
       {"More than is allowed"}, {}},
      {"a stock that may not carry", {add, T("BCO2"), tab, T("1000"), tab, T("300"), tab, T("1"), save}, "add",
       {"More than is allowed"}, {}},
      {"negative", {add, T("SNA1"), tab, T("1000"), tab, T("300"), tab, T("-5"), tab}, "add",
       {"A carry cannot be less than 0"}, {}},
      {"ACE lowered after the carry", {add, T("SNA1"), tab, T("1000"), tab, T("300"), tab, T("100"), tab, BackTab(),
                                       BackTab(), BackTab(), T("500"), save},
       "add", {"More than is allowed"}, {}},
      {"a stock not in STOCKS", {add, T("ZZZ9"), tab}, "add", {}, {}},
  });
}

TEST_F(RecordWindowsTest, AStockTheClientHasAlreadyIsRefusedWhenAddedOrChangedTo) {
  const Step add = K(Qt::Key_A), edit = K(Qt::Key_E), tab = K(Qt::Key_Tab), save = K(Qt::Key_PageDown);
  const std::string refused = "This client has stock SNA1 already: change its figures in that record.";
  // The table holds HAK1 and SNA1; the window stands on HAK1.
  PlayStockCases({"SNA1", "HAK1"}, {
      {"added, saved at once", {add, T("SNA1"), save}, "add", {refused}, {"HAK1", "SNA1"}},
      {"added in lower case, left", {add, T("sna1"), tab}, "add", {refused}, {"HAK1", "SNA1"}},
      {"added, then another", {add, T("SNA1"), tab, K(Qt::Key_Home), T("TAR1"), save}, "view", {refused},
       {"HAK1", "SNA1", "TAR1"}},
      {"another record changed to it", {edit, T("SNA1"), save}, "edit", {refused}, {"HAK1", "SNA1"}},
      {"a record saved with its own", {K(Qt::Key_Down), edit, T("SNA1"), save}, "view", {}, {"HAK1", "SNA1"}},
  });
}

TEST_F(RecordWindowsTest, ARecordAnotherProcessHoldsIsRefusedUntilItLetsGo) {
  rt::gui::testing::RunScenario([&] {
    const ProgramSettings settings;
    OpenClients({"1111111"});
    EntryScreen screen = BuildClientWindow();
    {
      // The record is locked elsewhere, so E must leave the window in view mode: an edit opened
      // without the lock could not be saved. The block's end lets the lock go, and the same key
      // then works.
      testing::Holder holder(path("CLIENTS.dbf"), "lock");
      Play(screen, {K(Qt::Key_E)});
      EXPECT_EQ(screen.win->cMode, "view");
      EXPECT_EQ(said, (std::vector<std::string>{"Can't lock record"}));
    }
    Play(screen, {K(Qt::Key_E)});
    EXPECT_EQ(screen.win->cMode, "edit") << "the lock is had once the other process let go";
    Play(screen, {K(Qt::Key_Escape)});
    said.clear();
    {
      // This time the whole file is locked, so the append at the save fails. The window must not
      // go on to write the fields, as they would land in whichever record is current, here
      // 1111111.
      testing::Holder holder(path("CLIENTS.dbf"), "flock");
      Play(screen, {K(Qt::Key_A), T("2222222"), K(Qt::Key_PageDown)});
      EXPECT_EQ(screen.win->cMode, "add") << "a refused append keeps the add open";
      EXPECT_EQ(said.size(), 1u);
      EXPECT_EQ(Column1(), (std::vector<std::string>{"1111111"})) << "nothing written into another record";
    }
    // PgDn alone is enough: the refused add still holds 2222222 in its field.
    Play(screen, {K(Qt::Key_PageDown)});
    EXPECT_EQ(screen.win->cMode, "view");
    EXPECT_EQ(Column1(), (std::vector<std::string>{"1111111", "2222222"}));
    Close(screen);
  });
}

// Qt allows widgets to be used on its own thread alone, so the grab runs there through CallOnQt,
// which hands back whether the picture was saved. Pending events come first, so that the picture
// shows the last key's effect.
bool SavePicture(const EntryScreen& screen, const char* name) {
  PumpPending();
  return rt::gui::CallOnQt([&] {
    return screen.win->widget()->grab().save(QDir(VARNHOLT_BUILD_DIR).absoluteFilePath(name));
  });
}

// List positions count from 1, not 0.
std::vector<std::string> Items(const kpcListBox& list) {
  std::vector<std::string> items;
  for (int n = 1; n <= list.numItems(); ++n) items.push_back(list.getItem(n));
  return items;
}

// The list box gives its marked positions as an array. The first is returned, or 0 when nothing is
// marked.
int Marked(const kpcListBox& list) {
  const Value marked = list.editBuffer();
  return marked.isArray() ? marked.array()->get(1).intOr(0) : 0;
}

TEST_F(RecordWindowsTest, TheStockFieldsListFindsAStockByItsFirstLetters) {
  rt::gui::testing::RunScenario([&] {
    const ProgramSettings settings;
    EntryScreen screen = OpenStocks({});
    // The window's fields are in tab order: 0 is the stock and 1 is ACE.
    const kpcDEgetPtr stock = screen.fields[0];
    auto list = stock->oListBox.as<kpcListBox>();
    ASSERT_TRUE(list);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"BCO2", "HAK1", "SNA1", "TAR1"})) << "in STOCKS' order";
    auto text = [&] { return rt::Trim(stock->editBuffer().textOr("")); };
    auto active = [&] { return screen.win->oActvGet.as<kpcDEget>(); };

    Play(screen, {K(Qt::Key_A)});
    EXPECT_TRUE(stock->lListVisible) << "an empty stock field opens its list";
    EXPECT_EQ(rt::GetAppFocus(), stock->oListBox);
    // Two letters sent one at a time narrow the search: SN fits SNA1, the third of the four
    // stocks. The field shows the letters in capitals although they were typed small.
    Play(screen, {T("s"), T("n")});
    EXPECT_EQ(text(), "SN");
    EXPECT_EQ(Marked(*list), 3);
    EXPECT_TRUE(SavePicture(screen, "stock_window_list_open.png"));
    Play(screen, {K(Qt::Key_Return)});
    EXPECT_EQ(text(), "SNA1") << "Enter takes the marked stock";
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(active(), screen.fields[1]) << "and moves on to ACE";
    // The focus follows with a later event, so the test waits for ACE to have it before looking at
    // what the stock field still marks.
    rt::gui::testing::PumpUntil([&] { return rt::GetAppFocus() == screen.fields[1]->self(); });
    EXPECT_FALSE(rt::gui::CallOnQt([&] { return static_cast<QLineEdit*>(stock->widget())->hasSelectedText(); }))
        << "the stock field it left shows no marking";

    Play(screen, {BackTab(), {Qt::Key_Down, nullptr, Qt::AltModifier}});
    EXPECT_TRUE(stock->lListVisible) << "Alt+Down opens it on the stock typed";
    EXPECT_EQ(Marked(*list), 3);
    // With the list open, Esc belongs to the list. If it reached the window as well, the add and
    // the stock typed would be lost.
    Play(screen, {K(Qt::Key_Escape)});
    EXPECT_FALSE(stock->lListVisible);
    EXPECT_EQ(screen.win->cMode, "add") << "Esc closes the list, not the add";
    EXPECT_EQ(text(), "SNA1");
    Play(screen, {K(Qt::Key_Tab), T("1000"), K(Qt::Key_PageDown)});
    EXPECT_EQ(screen.win->cMode, "view");

    // Here the whole code is typed and Tab pressed without Enter, so the stock comes from the
    // search and not from taking the marked line.
    Play(screen, {K(Qt::Key_A), T("hak1"), K(Qt::Key_Tab)});
    EXPECT_FALSE(list->isVisible()) << "Tab leaves the list with what the search typed";
    EXPECT_EQ(active(), screen.fields[1]);
    Play(screen, {T("500"), K(Qt::Key_PageDown)});
    EXPECT_EQ(screen.win->cMode, "view");
    // HAK1 was saved second but comes first, as the stock table is read in index order.
    EXPECT_EQ(Column1(), (std::vector<std::string>{"HAK1", "SNA1"}));
    Close(screen);
  });
}

TEST_F(RecordWindowsTest, AClientAndThreeStocksTypedInAreReadBackByAnotherReader) {
  rt::gui::testing::RunScenario([&] {
    const ProgramSettings settings;
    const Step tab = K(Qt::Key_Tab), save = K(Qt::Key_PageDown);
    OpenClients({});
    EntryScreen clients = BuildClientWindow();
    // The second Tab passes over the agent FIN, which may stay blank when the client sends for
    // itself.
    Play(clients, {K(Qt::Key_A), T("1234567"), tab, tab, T("Kahu Fishing Ltd"), tab, T("12 Wharf Road"), save});
    Close(clients);

    // The client window closed the tables as it ended. They are opened again, with CLIENTS
    // selected for the choice, before the stock table takes its place.
    tUseDbf(Value(false));
    rt::DbSelectArea(Value("Clients"));
    const std::string client = ClientChoices().front();
    ASSERT_FALSE(OpenClientStockTable("1234567").has_value());
    EntryScreen stocks = BuildStockWindow(client);
    // Types one whole record, field by field in tab order, and saves it, which brings the window
    // back to view mode, ready for the next A.
    auto stock = [&](const char* code, const char* ace, const char* catchFigure, const char* carry, const char* tac) {
      Play(stocks, {K(Qt::Key_A), T(code), tab, T(ace), tab, T(catchFigure), tab, T(carry), tab, T(tac), save});
    };
    stock("SNA1", "1000", "300", "100", "0");
    stock("HAK1", "1005", "0", "101", "20");
    stock("BCO2", "500", "450", "0", "0");
    stock("TAR1", "10", "0", "0", "0");
    notifyAnswer = 2;
    Play(stocks, {K(Qt::Key_D)});  // TAR1, the last in STOCK order
    // Home goes to the first record in stock order, BCO2, though it was typed third. One Tab
    // reaches ACE, where 600 replaces 500.
    Play(stocks, {K(Qt::Key_Home), K(Qt::Key_E), tab, T("600"), save});  // BCO2
    EXPECT_TRUE(said.size() == 1) << "only the delete question";
    Play(stocks, {K(Qt::Key_End)});  // SNA1: ACE 1000, catch 300, 10 %
    EXPECT_EQ(rt::AllTrim(stocks.fields[5]->editBuffer().textOr("")), "100") << "Max Carry in view mode";
    Play(stocks, {K(Qt::Key_Home)});
    EXPECT_TRUE(SavePicture(stocks, "stock_figures_window.png"));
    Close(stocks);
  });
  EXPECT_EQ(ReadWithDbfread(path("CLIENTS.dbf"), "\"F_FIN\", \"LEGALNAME\", \"ADDR1\""),
            "1234567|Kahu Fishing Ltd|12 Wharf Road\n");
  // The reader goes by the order of the records in the file, so the stocks come as they were
  // typed, not sorted. BCO2 shows its edited 600, and the deleted TAR1 is left out.
  EXPECT_EQ(ReadWithDbfread(path("A1234567.dbf"), "\"STOCK\", \"ACE\", \"CATCH\", \"CARRY\", \"TACACE\""),
            "SNA1|1000|300|100|0\nHAK1|1005|0|101|20\nBCO2|600|450|0|0\n");
}

// Watches the changes made to one file while it lives: whether any was
// written, and whether a write waits for a sync.
class WritesToFile : public rt::os::DiskRecorder {
 public:
  // The file is known by its inode, so it must exist already and must not be replaced by another
  // while it is watched. The recorder is registered last, when the inode is known, so that no
  // change is compared with 0.
  explicit WritesToFile(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    file_ = st.st_ino;
    rt::os::RecordDiskChanges(this);
  }
  // Taken out before the object is gone, since later disk changes would otherwise be reported to a
  // dead recorder.
  ~WritesToFile() override { rt::os::RecordDiskChanges(nullptr); }
  WritesToFile(const WritesToFile&) = delete;
  WritesToFile& operator=(const WritesToFile&) = delete;

  // The mutex lets changes arrive on one thread while another asks about them. The inode needs no
  // lock, as it is set before the first change can come.
  void record(const rt::os::DiskChange& change) override {
    using Kind = rt::os::DiskChange::Kind;
    if (change.file != file_) return;
    std::lock_guard lock(mutex_);
    // A sync clears the waiting flag but not the written one. Write, sync leaves nothing waiting;
    // write, sync, write leaves the last write waiting, which is the order the test is there to
    // catch.
    if (change.kind == Kind::kWrite || change.kind == Kind::kTruncate) written_ = unsynced_ = true;
    if (change.kind == Kind::kSync) unsynced_ = false;
  }
  bool written() const {
    std::lock_guard lock(mutex_);
    return written_;
  }
  bool unsynced() const {
    std::lock_guard lock(mutex_);
    return unsynced_;
  }

 private:
  uint64_t file_ = 0;
  mutable std::mutex mutex_;
  bool written_ = false, unsynced_ = false;
};

// What a record window says it stored is on the disk at once: another reader
// finds each save and delete while the window is still open, the header
// counts the record (the stock table is the window's alone: without a commit
// its count would wait for the close), and the table's file is synced after
// the change's last write, so a power cut keeps it.
TEST_F(RecordWindowsTest, EverySaveAndDeleteIsOnTheDiskBeforeTheWindowCloses) {
  const Step tab = K(Qt::Key_Tab), save = K(Qt::Key_PageDown);
  struct Case {
    const char* name;
    bool stockWindow;
    std::vector<std::string> records;  // FINs or stocks
    std::vector<Step> steps;
    const char* read;
  };
  // Each case ends with exactly one record in the file, so a single header count fits them all. A
  // deleted record is marked and stays in the file: the reader shows nothing, while the header
  // still counts 1.
  const Case cases[] = {
      {"a new client", false, {}, {K(Qt::Key_A), T("3333333"), save}, "3333333\n"},
      {"a client changed", false, {"1234567"}, {K(Qt::Key_E), T("7654321"), save}, "7654321\n"},
      {"a client deleted", false, {"1234567"}, {K(Qt::Key_D)}, ""},
      {"a new stock", true, {}, {K(Qt::Key_A), T("SNA1"), tab, T("1000"), save}, "SNA1|1000\n"},
      {"a stock changed", true, {"HAK1"}, {K(Qt::Key_E), tab, T("600"), save}, "HAK1|600\n"},
      {"a stock deleted", true, {"HAK1"}, {K(Qt::Key_D)}, ""},
  };
  for (const Case& c : cases) {
    rt::gui::testing::RunScenario([&] {
      const ProgramSettings settings;
      notifyAnswer = 2;  // Yes to the delete question
      // The window is opened before the watching starts, so that the writes which set up the
      // tables are not taken for the window's own.
      EntryScreen screen = OpenRecordWindow(c.stockWindow, c.records);
      const std::string table = path(c.stockWindow ? "A1234567.dbf" : "CLIENTS.dbf");
      {
        const WritesToFile writes(table);
        Play(screen, c.steps);
        EXPECT_TRUE(writes.written()) << c.name;
        EXPECT_FALSE(writes.unsynced()) << c.name << ": a write waits for a sync";
      }
      EXPECT_EQ(screen.win->cMode, "view") << c.name;
      // Read while the window is still open; after Close the check would prove nothing, as closing
      // may write what was held back.
      EXPECT_EQ(ReadWithDbfread(table, c.stockWindow ? "\"STOCK\", \"ACE\"" : "\"F_FIN\""), c.read) << c.name;
      EXPECT_EQ(testing::HeaderRecordCount(table), 1) << c.name << ": one record, deleted or not";
      Close(screen);
    });
    rt::DbCloseAll();
    // The files are removed after the tables are closed, the index with them, so that the next
    // case starts with none of them.
    for (const char* file : {"CLIENTS.dbf", "A1234567.dbf", "A1234567.ntx"}) std::filesystem::remove(path(file));
    kpCheckDbf();
  }
}

// The program's end takes the main window away, maybe while a thread is
// making a record window inside it: that window cannot be made and is never
// used; the thread ends as on a quit. The error log names the window and why
// it was not made, unless the program's quit was asked for (the main window
// gone: library/window's tests). Each case runs in a process of its own, so
// that a crash fails it alone.
TEST_F(RecordWindowsTest, ARecordWindowThatCannotBeMadeEndsItsThreadAndIsLoggedUnlessTheProgramEnds) {
  // This style starts the test program again for the child and runs this test there up to the
  // statement. A plain fork would copy just the calling thread, and the child needs the others
  // too.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct Case {
    const char* name;
    bool stockWindow;
    // Decides whether the log is expected: with the quit asked for, the line about the window must
    // be missing.
    bool quitAsked;
  } cases[] = {
      {"the client window, the program running on", false, false},
      {"the stock window, the program running on", true, false},
      {"the client window, the program's quit asked for", false, true},
  };
  for (const Case& c : cases) {
    // The child's exit code is 0 when three things hold together: the thread ended, the window was
    // not used, and the log has its line exactly when no quit was asked for. The three are printed
    // first to explain a failure. Since _Exit runs no destructors and flushes nothing, the output
    // is flushed before it.
    EXPECT_EXIT(
        {
          bool ended = false;
          bool used = false;
          rt::gui::testing::RunScenario([&] {
            kpcDlgPtr main = kpDlg(Value(30), Value(100), Value("main"), rt::AppDesktop());
            main->create();
            rt::SetAppWindow(Value(main));
            // With the drawing area gone the main window object still exists but can hold no new
            // window, which is the state a thread meets when the program's end overtakes it.
            main->drawingArea->destroy();  // the main window is going, its drawing area first
            if (c.quitAsked) rt::RequestQuit();
            // False from RunProgramCode means the code was ended early. The line that sets used is
            // reached if OpenRecordWindow returns, so used shows whether the thread went on with a
            // window that was not made.
            ended = !rt::RunProgramCode([&] {
              OpenRecordWindow(c.stockWindow, {});
              used = true;
            });
            main->destroy();
          });
          std::stringstream log;
          log << std::ifstream(path("Varnholt.PRN"), std::ios::binary).rdbuf();
          const bool logged =
              log.str().find(" could not be made\r\n The window it belongs in is gone\r\n") != std::string::npos;
          std::fprintf(stderr, "ended %d, used %d, error log: [%s]\n", ended, used, log.str().c_str());
          std::fflush(nullptr);
          std::_Exit(ended && !used && logged == !c.quitAsked ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
}  // namespace client
