/*
 * Checks how a work area moves and reports its position under deleted marks, filters and index
 * orders, how areas are selected and closed, and how they belong to threads. Many of the tests
 * start from the table that makeTable leaves open exclusively in the current area, then move and
 * compare the record number, Eof and Bof. SET DELETED, the filter and the current area persist
 * between calls, so the order of the steps matters within a test. The last tests turn to areas
 * held by several threads and to field blocks that read and write through an area.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "runtime/core/thread.h"
#include "tabletest.h"

namespace rt::table::test {
namespace {

class NavigationTest : public TableTest {
 protected:
  // Table NAV with records 1..n: NAME "rN", QTY N; `deleted` lists records marked deleted.
  void makeTable(int n, std::vector<int> deleted = {}) {
    // DAY and OK stay unwritten; they are there for the blank values of a date and a logical.
    create("nav", {Field("NAME", "C", 5), Field("QTY", "N", 5), Field("DAY", "D", 8), Field("OK", "L", 1)});
    ASSERT_TRUE(DbUseArea(true, {}, path("nav"), {}, false, false));
    for (int i = 1; i <= n; ++i) {
      DbAppend();
      FieldPut(1, Value("r" + std::to_string(i)));
      FieldPut(2, Value(i));
    }
    // DbDelete marks the current record, so each one has to be gone to first.
    for (int r : deleted) {
      DbGoto(r);
      DbDelete();
    }
    DbGoTop();
  }
};

TEST_F(NavigationTest, EmptyTableStandsOnTheEndRecord) {
  makeTable(0);
  // The unary plus turns each lambda into a plain function pointer; the list needs one common
  // type, and every lambda has its own.
  for (auto move : {+[] { DbGoTop(); }, +[] { DbGoBottom(); }, +[] { DbSkip(1); }, +[] { DbSkip(-1); }}) {
    move();
    EXPECT_TRUE(Eof());
    EXPECT_TRUE(Bof());
    // The end record is numbered one past the last, hence 1 in a table of 0 records.
    EXPECT_EQ(1, RecNo());
    EXPECT_EQ(0, LastRec());
  }
}

TEST_F(NavigationTest, SkipFollowsTheEdgeRules) {
  makeTable(5, {1, 4});
  Set(set::kDeleted, Value(true));
  // One move and the state it must leave; `skipped` is what DbSkipper returns, the signed count of
  // records it really moved.
  struct Step {
    std::function<long()> move;
    long skipped, recno;
    bool eof, bof;
  };
  auto skipper = [](long n) { return [n] { return DbSkipper(n); }; };
  // Gives a move without a count the same form as a skip, with 0 as its result.
  auto go = [](std::function<void()> f) { return [f] { f(); return 0L; }; };
  // Each step starts where the one before left the area, so none can be moved or dropped alone.
  // Records 2, 3 and 5 are visible: skipping -5 from record 5 passes 3 and 2, finds nothing
  // further, and reports -2.
  const std::vector<Step> steps = {
      {go(DbGoTop), 0, 2, false, false},         // record 1 is deleted
      {skipper(1), 1, 3, false, false},
      {skipper(1), 1, 5, false, false},          // 4 is deleted
      {skipper(1), 0, 6, true, false},           // past the end: the end record
      {skipper(1), 0, 6, true, false},
      {skipper(-1), -1, 5, false, false},        // back from the end record
      {skipper(-5), -2, 2, false, true},         // back past the first: stays on it, Bof
      {skipper(2), 2, 5, false, false},
      {go([] { DbGoto(4); }), 0, 4, false, false},  // goto reaches even a hidden record
      {go([] { DbGoto(99); }), 0, 6, true, false},
      {go(DbGoBottom), 0, 5, false, false},
      {skipper(0), 0, 5, false, false},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    // The move runs inside this check, so it has to come before the checks of the state.
    EXPECT_EQ(steps[i].skipped, steps[i].move()) << "step " << i;
    EXPECT_EQ(steps[i].recno, RecNo()) << "step " << i;
    EXPECT_EQ(steps[i].eof, Eof()) << "step " << i;
    EXPECT_EQ(steps[i].bof, Bof()) << "step " << i;
  }
  Set(set::kDeleted, Value(false));
  DbGoTop();
  EXPECT_EQ(1, RecNo());
}

TEST_F(NavigationTest, EndRecordHasBlankFields) {
  makeTable(2);
  DbGoBottom();
  DbSkip(1);
  ASSERT_TRUE(Eof());
  EXPECT_EQ(Value("     "), FieldGet(1));
  EXPECT_EQ(0, FieldGet(2).num());
  EXPECT_TRUE(FieldGet(3).date().isEmpty());
  EXPECT_EQ(Value(false), FieldGet(4));
  FieldPut(1, Value("lost"));  // nothing is stored at the end record
  EXPECT_EQ(2, LastRec());
}

TEST_F(NavigationTest, FilterFromTextHidesRecords) {
  makeTable(6);
  // Record 2 is even but fails the second condition, which leaves 4 and 6.
  DbSetFilter(Value(), "QTY % 2 == 0 .AND. QTY > 2");
  EXPECT_EQ("QTY % 2 == 0 .AND. QTY > 2", DbFilter());
  DbGoTop();
  std::vector<long> seen;
  for (; !Eof(); DbSkip(1)) seen.push_back(RecNo());
  EXPECT_EQ((std::vector<long>{4, 6}), seen);
  DbClearFilter();
  DbGoTop();
  EXPECT_EQ(1, RecNo());
  EXPECT_EQ("", DbFilter());

  errors.clear();
  // The text is compiled as the filter is set, so the error comes here and not at the next move.
  DbSetFilter(Value(), "QTY >");
  ASSERT_EQ(1u, errors.size());
  EXPECT_EQ(gen::kSyntax, errors[0]->genCode);
}

TEST_F(NavigationTest, MovingBackHidesWhatMovingForwardHides) {
  makeTable(8, {3, 8});
  // Record 8 gets key 92 and record 1 gets 99, so rising keys run from record 8 down to 1.
  ASSERT_TRUE(DbCreateIndex(path("nav"), "STR(100 - QTY, 5)"));  // records in reverse
  Set(set::kDeleted, Value(true));
  // Together with the deleted marks this hides 1, 3, 5 and 8. Both ends of the table are hidden,
  // so top and bottom must search inward in either order.
  DbSetFilter(Value(), "QTY != 5 .AND. QTY != 1");
  for (int order : {0, 1}) {
    DbSetOrder(order);
    std::vector<long> forward, back;
    for (DbGoTop(); !Eof(); DbSkip(1)) forward.push_back(RecNo());
    // Going back past the first visible record leaves the area on it with Bof set; testing Bof
    // before the insert keeps that record from being taken twice.
    for (DbGoBottom(); !Bof(); DbSkip(-1)) back.insert(back.begin(), RecNo());
    EXPECT_EQ(order == 0 ? (std::vector<long>{2, 4, 6, 7}) : (std::vector<long>{7, 6, 4, 2}), forward);
    EXPECT_EQ(forward, back) << order;
    DbGoBottom();
    DbSkip(1);
    ASSERT_TRUE(Eof());
    // The first step back from the end record reaches forward[3], the second forward[2]: record 6
    // in natural order, 4 in the index.
    DbSkip(-2);
    EXPECT_EQ(forward[2], RecNo()) << order;
  }
}

TEST_F(NavigationTest, FilterReadsAnAliasReopenedWithAnotherStructure) {
  makeTable(6);
  auto openLimit = [&](const char* file, std::initializer_list<Value> fields, int minimum) {
    create(file, fields);
    ASSERT_TRUE(DbUseArea(true, {}, path(file), Value("LIM"), false, false));
    DbAppend();
    // MIN is field 2 in lim1 and field 1 in lim2, so it is looked up by name.
    FieldPut(FieldPos("MIN"), Value(minimum));
    DbSelectArea(Value("NAV"));
  };
  auto visible = [] {
    std::vector<long> seen;
    for (DbGoTop(); !Eof(); DbSkip(1)) seen.push_back(RecNo());
    return seen;
  };
  openLimit("lim1", {Field("PAD", "C", 3), Field("MIN", "N", 3)}, 4);
  DbSetFilter(Value(), "QTY > LIM->MIN");
  EXPECT_EQ((std::vector<long>{5, 6}), visible());
  DbSelectArea(Value("LIM"));
  DbCloseArea();
  // The filter is not set again: it must find the new area by its alias and MIN at its new place.
  // With the limit now 2, records 3 and 4 appear as well.
  openLimit("lim2", {Field("MIN", "N", 3)}, 2);
  EXPECT_EQ((std::vector<long>{3, 4, 5, 6}), visible());
  EXPECT_TRUE(errors.empty()) << lastError();
}

// In natural order and in an order (one page, and a tree of several levels
// where positions inside are approximate), the ends are 0 and 100 both ways.
TEST_F(NavigationTest, PositionAndGoPositionAgree) {
  struct Case {
    int records;
    bool ordered;  // descending on QTY: the top is the last record
  };
  for (Case c : {Case{11, false}, Case{11, true}, Case{5, true}, Case{400, true}}) {
    makeTable(c.records);
    if (c.ordered) {
      ASSERT_TRUE(DbCreateIndex(path("down"), "QTY", {}, {}, Value(true)));
    }
    // The record at place k counted from the top; with 11 records in descending order, place 1 is
    // record 11.
    auto atRank = [&](int k) { return long(c.ordered ? c.records + 1 - k : k); };
    const bool exact = c.records <= 11;
    DbGoTop();
    EXPECT_EQ(0, DbPosition()) << c.records << c.ordered;
    DbGoBottom();
    EXPECT_EQ(100, DbPosition()) << c.records << c.ordered;
    DbGoPosition(50);
    if (exact) {
      // Of 11 records the sixth has five on either side, and of 5 the third has two, so 50 falls
      // exactly on a record.
      EXPECT_EQ(atRank(c.records / 2 + 1), RecNo()) << c.records << c.ordered;
      EXPECT_EQ(50, DbPosition()) << c.records << c.ordered;
    }
    EXPECT_NEAR(50, DbPosition(), 2) << c.records << c.ordered;
    double middle = DbPosition();
    DbSkip(1);
    EXPECT_GT(DbPosition(), middle);
    DbGoPosition(100);
    EXPECT_EQ(atRank(c.records), RecNo()) << c.records << c.ordered;
    EXPECT_FALSE(Eof());
    DbGoPosition(0);
    EXPECT_EQ(atRank(1), RecNo()) << c.records << c.ordered;
    // The next case opens a table under the same alias, which is refused while this one is open.
    DbCloseArea();
  }
}

TEST_F(NavigationTest, AreasAreSelectedByNumberOrAlias) {
  create("Stocks", {Field("STOCK", "C", 5)});
  create("other", {Field("X", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("stocks"), {}, true, false));
  EXPECT_EQ(1, Select());
  EXPECT_EQ("STOCKS", Alias());
  ASSERT_TRUE(DbUseArea(Value("new"), {}, path("other"), Value("oth"), true, false));
  EXPECT_EQ(2, Select());
  EXPECT_EQ("OTH", Alias());
  EXPECT_EQ(1, Select(Value("Stocks")));
  EXPECT_EQ(0, Select(Value("nothere")));

  EXPECT_TRUE(DbSelectArea(Value("stocks")));
  EXPECT_EQ(1, Select());
  // "0" asks for a free area; 1 and 2 are taken, so the empty area 3 becomes current.
  EXPECT_TRUE(DbSelectArea(Value("0")));
  EXPECT_EQ(3, Select());
  EXPECT_FALSE(Used());
  // A failed selection reports an error and leaves the current area as it was.
  EXPECT_FALSE(DbSelectArea(Value("nothere")));
  EXPECT_EQ(3, Select());
  EXPECT_EQ(gen::kNoTable, errors.back()->genCode);

  // The same alias twice is refused.
  errors.clear();
  EXPECT_FALSE(DbUseArea(true, {}, path("other"), Value("STOCKS"), true, false));
  EXPECT_TRUE(NetErr());
  ASSERT_EQ(1u, errors.size());

  DbSelectArea(Value(1));
  DbCloseArea();
  EXPECT_EQ(0, Select(Value("stocks")));
  EXPECT_TRUE(DbUseArea(Value("NEW"), {}, path("stocks"), {}, true, false));
  EXPECT_EQ(1, Select());  // the lowest free area
  DbCloseAll();
  EXPECT_EQ(1, Select());
  EXPECT_EQ(0, Select(Value("OTH")));
}

TEST_F(NavigationTest, EachThreadHasItsOwnAreasAndClosesThemAtExit) {
  create("t", {Field("X", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, false, false));  // exclusive in this thread
  // Both start at the opposite of what is expected, so a thread that did not set them would fail
  // the test.
  bool sawArea = true, refused = false;
  std::thread other([&] {
    sawArea = Used() || Select(Value("T")) != 0;
    refused = !DbUseArea(true, {}, path("t"), {}, true, false);
  });
  other.join();
  EXPECT_FALSE(sawArea);
  EXPECT_TRUE(refused);

  // The exclusive open of this thread has to go first, or the next thread would be refused too.
  DbCloseAll();
  std::thread opener([&] {
    ASSERT_TRUE(DbUseArea(true, {}, path("t"), {}, false, false));
    // A bare std::thread does not run the hooks by itself, so they are called by hand.
    RunThreadExitHooks();  // what a runtime thread does as it ends
    EXPECT_FALSE(Used());
  });
  opener.join();
  EXPECT_TRUE(DbUseArea(true, {}, path("t"), {}, false, false)) << "the thread's exclusive open was released";
}

TEST_F(NavigationTest, TheFirstThreadsEndLeavesTheAreasOfOtherThreadsInUse) {
  create("t", {Field("X", "C", 5)});
  // The hooks of the first thread run in a child process, which leaves the areas of the test's own
  // process alone.
  pid_t child = fork();
  if (child == 0) {
    if (ThreadId() != 1) _exit(3);  // the program's first runtime thread
    // The two promises fix the order: the worker opens and writes, the first thread runs its exit
    // hooks, and then the worker looks at its area.
    std::promise<void> opened, firstEnded;
    bool stillOpen = false;
    std::thread worker([&] {
      DbUseArea(true, {}, path("t"), {}, false, false);
      DbAppend();
      FieldPut(1, Value("kept"));  // still in the record buffer
      opened.set_value();
      firstEnded.get_future().wait();
      stillOpen = Used();
      // A second append shows that the area still works, and makes the 2 records counted below.
      if (stillOpen) DbAppend();
      RunThreadExitHooks();  // it ends in its own time and closes its own
    });
    opened.get_future().wait();
    RunThreadExitHooks();
    firstEnded.set_value();
    worker.join();
    // This exclusive open needs the worker to have closed its area; it stands on record 1, whose
    // buffered field must have reached the file.
    bool ok = stillOpen && DbUseArea(true, {}, path("t"), {}, false, false) && LastRec() == 2 &&
              FieldGet(1) == Value("kept ");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal fails here; otherwise status 3 means it was not the first runtime
  // thread, and 1 that the area or its data was lost.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST_F(NavigationTest, FieldBlocksReadAndWriteTheirArea) {
  makeTable(2);
  create("b", {Field("NAME", "C", 5)});
  ASSERT_TRUE(DbUseArea(true, {}, path("b"), Value("B"), false, false));
  DbAppend();
  FieldPut(1, Value("bee"));
  Value inB = FieldBlock("NAME");
  // Bound to NAV, this block reads that area whichever one is current.
  Value inNav = FieldWBlock("NAME", Value("nav"));
  EXPECT_TRUE(FieldBlock("MISSING").isNil());
  EXPECT_TRUE(FieldWBlock("QTY", Value(Select())).isNil());
  EXPECT_EQ(Value("bee  "), Eval(inB));
  DbSelectArea(Value("nav"));
  DbGoto(2);
  EXPECT_EQ(Value("r2   "), Eval(inB));  // unbound: the current area
  DbSelectArea(Value("b"));
  EXPECT_EQ(Value("r2   "), Eval(inNav));
  // The block returns the value as given, while the field holds it padded to 5 characters, as the
  // last check shows.
  EXPECT_EQ(Value("zed"), Eval(inNav, Value("zed")));
  EXPECT_EQ("B", Alias());
  DbSelectArea(Value("nav"));
  EXPECT_EQ(Value("zed  "), FieldGet(1));
}

}  // namespace
}  // namespace rt::table::test
