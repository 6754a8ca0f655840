// A record saved with PgDn is on the disk when the window says so: the
// program killed right after the save, its window still open, loses nothing,
// and the next start has the record.

#include <signal.h>

#include "tests/app/userroad.h"

namespace {

using namespace userroad;

// Text typed into the focused field, then a key.
struct Typed {
  const char* text;
  const char* key;
};

bool Play(XSession& x, const std::vector<Typed>& steps) {
  for (const Typed& step : steps)
    if (!x.type(step.text) || !x.keys({step.key})) return false;
  return true;
}

TEST_F(UserRoad, ARecordSavedWithPgDnOutlivesAKillBeforeItsWindowCloses) {
  ASSERT_TRUE(client::testing::WriteWithDbf(path("STOCKS.DBF"), "STOCK C(10); CANCARRY L; CARRYPC N(2,0)",
                                            {"\"SNA1\", True, 10", "\"HAK1\", True, 10"}));
  struct Case {
    const char* name;
    Spot button;
    const char* window;
    std::vector<Typed> record;  // up to where the program refuses a second one
    std::vector<Typed> rest;    // to the save
    const char* table;
    const char* fields;
    const char* read;
  };
  // The stock window needs the client the first case saves.
  const Case cases[] = {
      {"client window", kSetupFin, kClientWindow, {{"1234567", "Next"}}, {}, "CLIENTS.dbf", "\"F_FIN\"",
       "1234567\n"},
      {"stock window", kEnterFigures, kStockWindow, {{"HA", "Return"}}, {{"1000", "Next"}}, "A1234567.dbf",
       "\"STOCK\", \"ACE\"", "HAK1|1000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string main = start();
    const std::string editor = open(main, c.button, c.window);
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_TRUE(rt::testing::AwaitTrue([&] { return editing(editor); })) << "the add did not begin";
    ASSERT_TRUE(Play(*x_, c.record));
    ASSERT_TRUE(Play(*x_, c.rest));
    // The kill comes once the window tells the record is saved, not before.
    ASSERT_TRUE(awaitSaved(editor)) << "the window did not tell that it saved the record";
    EXPECT_NE(x_->screenshot(picture(std::string(c.name) + "_saved")), "");
    ASSERT_TRUE(x_->signal(SIGKILL));
    ASSERT_EQ(x_->awaitExit(rt::testing::kPatience), 128 + SIGKILL);
    EXPECT_EQ(ReadWithDbfread(path(c.table), c.fields), c.read) << "lost with the program";
    EXPECT_EQ(client::testing::HeaderRecordCount(path(c.table)), 1) << "the table's header does not count it";

    // The next start has it: the same record again is refused.
    main = start();
    const std::string window = open(main, c.button, c.window);
    ASSERT_TRUE(x_->keys({"a"}));
    ASSERT_TRUE(Play(*x_, c.record));
    EXPECT_NE(x_->awaitWindow("^ $"), "") << "the record saved before the kill is not there";
    EXPECT_NE(x_->screenshot(picture(std::string(c.name) + "_refused")), "");
    ASSERT_TRUE(x_->keys({"Return"}));
    ASSERT_TRUE(x_->awaitWindowGone("^ $"));
    ASSERT_TRUE(x_->awaitActive(window));
    ASSERT_TRUE(x_->keys({"Escape", "Escape"}));  // cancels the add, closes the window
    ASSERT_TRUE(x_->awaitWindowGone(c.window));
    ASSERT_TRUE(x_->activate(main));
    ASSERT_TRUE(x_->keys({"alt+f", "x"}));
    ASSERT_EQ(x_->awaitExit(rt::testing::kPatience), 0);
    EXPECT_EQ(ReadWithDbfread(path(c.table), c.fields), c.read);
  }
}

}  // namespace
