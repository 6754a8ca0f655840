// The message-box family's sizes and the choices of its buttons, and
// Notify's sizes, captions, hot keys and paging, as tables: no window needed.

#include "library/popups/boxlayout.h"

#include <gtest/gtest.h>

#include "library/controls/librarydefaults.h"
#include "library/popups/buttonboxes.h"
#include "library/popups/listchoice.h"
#include "library/popups/notify.h"
#include "library/popups/textprompts.h"
#include "library/controls/gridcoords.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/date.h"

namespace popups {
namespace {

using rt::Value;

Value Lines(std::initializer_list<Value> lines) { return Value(rt::NewArray(lines)); }

// Checks the box size and the row of each text line together, since an icon or a second line moves
// both: an icon pushes the first line from row 2 to row 3.
TEST(BoxLayout, SizesAndLineRowsFollowTheTextTheIconAndTheSecondLine) {
  struct Case {
    const char* what;
    BoxText text;
    double rows, cols;
    std::vector<double> lineRows;
  };
  const BoxText message{};  // kpMsg: minimum 26, arrays + 4, K 3
  // Takes the BoxText by value, so a case alters its own copy and `message` keeps the defaults for
  // the next one.
  auto with = [](BoxText t, auto change) {
    change(t);
    return t;
  };
  // An array of n lines takes n + arrayRows rows, plus one for the icon: three lines with an icon
  // give 3 + 4 + 1 = 8, and two lines of a timed note give 2 + 2.5 = 4.5. A single line takes 2 +
  // K, so 5 as a rule and 3.5 in the timed note. In width, 26 + 2.5 = 28.5 is no even number and
  // grows by 1 to 29.5, while 26 - 26 = 0 is raised to 1.
  const Case cases[] = {
      {"one short line", with(message, [](BoxText& t) { t.xTxt = "Can't lock record"; }), 5, 26, {2}},
      {"second line and icon",
       with(message, [](BoxText& t) {
         t.xTxt = "Printer Not Initialized";
         t.cTxt2 = "Notify System Administrator";
         t.icon = true;
       }),
       7, 26, {3, 4}},
      {"blank second line adds nothing", with(message, [](BoxText& t) { t.xTxt = "x", t.cTxt2 = "   "; }), 5, 26, {2}},
      {"45 characters", with(message, [](BoxText& t) { t.xTxt = std::string(45, 'a'); }), 5, 36, {2}},
      {"46 characters, made even", with(message, [](BoxText& t) { t.xTxt = std::string(46, 'a'); }), 5, 38, {2}},
      {"array of three with icon",
       with(message, [](BoxText& t) {
         t.xTxt = Lines({"a", "b", "c"});
         t.icon = true;
       }),
       8, 26, {3, 4, 5}},
      {"array ignores the second text",
       with(message, [](BoxText& t) {
         t.xTxt = Lines({"a", 12});
         t.cTxt2 = std::string(60, 'z');
       }),
       6, 26, {2, 3}},
      {"fractional width adjustment is never even", with(message, [](BoxText& t) { t.xTxt = "x", t.nWdAdj = 2.5; }), 5,
       29.5, {2}},
      {"width worked out to 0 becomes 1", with(message, [](BoxText& t) { t.xTxt = "x", t.nWdAdj = -26; }), 5, 1, {2}},
      {"timed note", with(message, [](BoxText& t) { t.xTxt = "Files made.", t.arrayRows = 2.5, t.K = 1.5; }), 3.5, 26,
       {2}},
      {"timed note, array of two", with(message, [](BoxText& t) { t.xTxt = Lines({"a", "b"}), t.arrayRows = 2.5, t.K = 1.5; }),
       4.5, 26, {2, 3}},
      {"two-button minimum", with(message, [](BoxText& t) { t.xTxt = std::string(13, 'm'), t.minWidth = 40; }), 5, 40,
       {2}},
  };
  // The doubles are compared exactly, so the layout must hit whole and half values such as 29.5
  // with no rounding error left over.
  for (const Case& c : cases) {
    BoxLayout layout = LayOutBox(c.text);
    EXPECT_EQ(layout.nRows, c.rows) << c.what;
    EXPECT_EQ(layout.nCols, c.cols) << c.what;
    EXPECT_EQ(layout.lineRows, c.lineRows) << c.what;
  }
}

// In pixel mode a row is 20 pixels and a column 10, so 40, 30 and 25 become 2 rows, 3 columns and
// a width of 2.5. A nil adjustment stays nil instead of turning into 0.
TEST(BoxLayout, PixelModeTurnsAdjustmentsIntoRowsAndColumnsUnlessOverridden) {
  kpSetCoords("px");
  BoxPlacement grid = GridAdjustments({40, 30, 25, Value()});
  EXPECT_EQ(grid.nRowAdj, Value(2.0));
  EXPECT_EQ(grid.nColAdj, Value(3.0));
  EXPECT_EQ(grid.nWdAdj, Value(2.5));
  EXPECT_EQ(GridAdjustments({40, Value(), 0, true}).nRowAdj, Value(40)) << "lOvdPx keeps rows";
  EXPECT_TRUE(GridAdjustments({Value(), Value(), 0, Value()}).nRowAdj.isNil());
  // The coordinate mode outlives the call that sets it, so it is put back to "rc" here. The check
  // below needs that, as the 40 must now come through unchanged.
  kpSetCoords("rc");
  EXPECT_EQ(GridAdjustments({40, 30, 25, Value()}).nRowAdj, Value(40));
}

// Short captions share a floor of 8 columns. Past it the longest caption counts, by 0.6 a
// character with two buttons and 0.7 with three: 16 characters give 9.6 and 11.2.
TEST(ButtonBoxes, WidthsHotKeysAndComparisonOrder) {
  EXPECT_EQ(ButtonWidth({"~Save", "~Discard"}), 8);
  EXPECT_EQ(ButtonWidth({"Print", "Preview", "Cancel"}), 8);
  EXPECT_DOUBLE_EQ(ButtonWidth({std::string(16, 'x'), "y"}), 9.6);
  EXPECT_DOUBLE_EQ(ButtonWidth({std::string(16, 'x'), "y", "z"}), 11.2);

  struct Case {
    const char* caption;
    const char* shown;
    char letter;
  };
  // A caption without a mark gets one in front, so the hot key of " Retry " is its leading blank.
  // A mark at the very end has no character after it, which gives '\0', that is, no hot key.
  for (const Case& c : {Case{"E~xit", "E~xit", 'x'}, Case{" Retry ", "~ Retry ", ' '}, Case{"Yes", "~Yes", 'Y'},
                        Case{"End~", "End~", '\0'}}) {
    HotCaption marked = MarkHotKey(c.caption);
    EXPECT_EQ(marked.caption, c.shown);
    EXPECT_EQ(marked.letter, c.letter) << c.caption;
  }
  // Positions count from 0 here, and the second argument is the button with the focus, which is
  // compared first. With three buttons and the focus on the last, the middle one comes before the
  // first, so a letter shared by the first two picks the middle one.
  EXPECT_EQ(HotKeyOrder(2, 0), (std::vector<int>{0, 1}));
  EXPECT_EQ(HotKeyOrder(2, 1), (std::vector<int>{1, 0}));
  EXPECT_EQ(HotKeyOrder(3, 0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(HotKeyOrder(3, 1), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(HotKeyOrder(3, 2), (std::vector<int>{2, 1, 0}));
}

TEST(NotifyLayout, WindowSizeFollowsLinesAndOptions) {
  struct Case {
    std::vector<std::string> lines, options;
    double rows, cols;
  };
  // The height works out as 4 rows, plus 1.2 for a line and 2 for an option, with at most five of
  // either counted. Seven lines and two options give 4 + 6 + 4 = 14; one line and seven options
  // give 4 + 1.2 + 10 = 15.2. The width stays between 13 and 75.
  const Case cases[] = {
      {{std::string(20, 'a')}, {"Press Enter to Continue"}, 7.2, 28.8},
      {{"a", "b", "c", "d", "e", "f", "g"}, {"No", "Yes"}, 14, 13},  // five lines counted; 11 x 0.9 is under 13
      {{std::string(200, 'a')}, {"x"}, 7.2, 75},
      {{"x"}, {}, 5.2, 13},
      {{"x"}, std::vector<std::string>(7, "o"), 15.2, 13},  // at most 10 rows of options
  };
  for (const Case& c : cases) {
    NotifySize size = NotifyWindowSize(c.lines, c.options);
    EXPECT_DOUBLE_EQ(size.rows, c.rows);
    EXPECT_DOUBLE_EQ(size.cols, c.cols);
  }
}

// NotifyLines writes the text forms back into the caller's own array, so a caller that keeps using
// the array finds strings where its numbers, dates and blocks were. A value that is no array, nil
// included, gives the single line "Alert".
TEST(NotifyLayout, TextFormsReplaceTheCallersElements) {
  auto block = Value(rt::NewBlock([](rt::ValueList&) { return Value(); }));
  Value text = Lines({"Line", 12.5, true, false, Value(), Value(rt::NewArray()), block, rt::Date::fromYmd(2009, 9, 30)});
  std::vector<std::string> lines = NotifyLines(text);
  const std::vector<std::string> expected = {"Line", "12.5", "Y", "N", "UnDefined", "Array", "Block", "30/09/09"};
  EXPECT_EQ(lines, expected);
  // The script array counts from 1 and the vector from 0, hence i + 1.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(text.array()->at(i + 1), Value(expected[i]));
  EXPECT_EQ(NotifyLines(Value(3)), std::vector<std::string>{"Alert"});
  EXPECT_EQ(NotifyLines(Value()), std::vector<std::string>{"Alert"});
}

// An option that starts with a blank or already holds a mark, & or ~, is left as it is; one marked
// option does not stop its neighbour from being marked.
TEST(NotifyLayout, OptionsAreMarkedAndHotKeysFoldCaseForLettersOnly) {
  EXPECT_EQ(MarkOptions({"No", "Yes"}), (std::vector<std::string>{"&No", "&Yes"}));
  EXPECT_EQ(MarkOptions({" Retry ", " Quit "}), (std::vector<std::string>{" Retry ", " Quit "}));
  EXPECT_EQ(MarkOptions({"&Keep", "Drop"}), (std::vector<std::string>{"&Keep", "&Drop"}));
  EXPECT_EQ(MarkOptions({"Press Enter to Continue"}), std::vector<std::string>{"Press Enter to Continue"});
  EXPECT_EQ(MarkOptions({"Save", "S~tay"}), (std::vector<std::string>{"&Save", "S~tay"}));

  struct Case {
    const char* caption;
    int key;
    bool matches;
  };
  // Without a ~ the second character of the caption is the hot key, whether or not the first is a
  // mark: 'Y' in "&Yes", 'r' in "Press Enter to Continue", 'R' in " Retry ". The caption "x" has
  // no second character and matches nothing. A key code with more in it than the letter, such as
  // 327680 + 'Y', does not match either.
  const Case cases[] = {
      {"&Yes", 'Y', true},  {"&Yes", 'y', true},   {"&Yes", 'N', false}, {"Press Enter to Continue", 'r', true},
      {"Press Enter to Continue", 'R', true},      {" Retry ", 'r', true}, {"&1234567: X", '1', true},
      {"&1234567: X", 'Q', false},  // '1' + 32: a capital Q never picks a client by the first digit of its FIN
      {"&1234567: X", 'q', false},  {"&Yes", 327680 + 'Y', false},         {"x", 'x', false},
      {"S~tay in the program", 't', true},  {"S~tay in the program", 'S', false},  // a caption marking its own key
  };
  for (const Case& c : cases) EXPECT_EQ(HotKeyMatches(c.caption, c.key), c.matches) << c.caption << " " << c.key;
}

// A page shows five options. first() is the option on the top button and focusPosition() the
// button with the focus, both counted from 1. Seven options with the focus on the seventh
// therefore start at option 3, with the focus on button 5.
TEST(NotifyLayout, PagingMovesByOptionAndByPage) {
  NotifyPages seven(7, 7);
  EXPECT_EQ(seven.first(), 3);
  EXPECT_EQ(seven.focusPosition(), 5);
  EXPECT_TRUE(seven.canPageUp());
  EXPECT_FALSE(seven.canPageDown());
  // move() takes the button that has the focus and true for Up, and returns the button to focus
  // next. It may also shift first(), so these checks depend on one another and on their order.
  EXPECT_EQ(seven.move(5, false), 1) << "Down on the last option wraps to the first page";
  EXPECT_EQ(seven.first(), 1);
  EXPECT_EQ(seven.move(1, true), 5) << "Up on the first option wraps to the last page's last button";
  EXPECT_EQ(seven.first(), 3);
  EXPECT_EQ(seven.move(1, true), 1) << "Up on the first button scrolls by one option";
  EXPECT_EQ(seven.first(), 2);

  // Paging moves by five and stops at the ends: from 1 to 6, then to 8 instead of 11, because 8 to
  // 12 is the last full page. Going back gives 3, then 1 instead of -2.
  NotifyPages twelve(12, 1);
  std::vector<int> firsts;
  for (int i = 0; i < 3; ++i) twelve.pageDown(), firsts.push_back(twelve.first());
  for (int i = 0; i < 2; ++i) twelve.pageUp(), firsts.push_back(twelve.first());
  EXPECT_EQ(firsts, (std::vector<int>{6, 8, 8, 3, 1}));

  // A starting focus of 0 is accepted, and so is a list with no options, where move() answers 0
  // because there is no button to focus.
  NotifyPages two(2, 0);
  EXPECT_FALSE(two.pagingShown());
  EXPECT_EQ(two.move(1, true), 2) << "within one page Up wraps";
  EXPECT_EQ(two.move(2, false), 1);
  NotifyPages none(0, 1);
  EXPECT_EQ(none.buttons(), 0);
  EXPECT_EQ(none.move(0, false), 0);
}

}  // namespace
}  // namespace popups

namespace popups {
namespace {

// The field is centred one column to the right, at (nCols - nGetWd) / 2 + 1, and the buttons stand
// 7 columns left and 3 right of the middle. For 26 columns and a field of 4 that gives 12, 6 and
// 16. Each further prompt line adds one row to the window, the field and the buttons.
TEST(PromptLayout, SizesFollowThePromptAndTheField) {
  struct Case {
    const char* what;
    int lines;
    double nWd, nGetWd;
    bool buttons;
    PromptLayout expected;
  };
  const Case cases[] = {
      {"file name", 1, 16, kpCalcWd(60), true, {6.2, 56, 3.5, 4.4, kpCalcWd(60), 5.5, 21, 31}},
      {"page number", 1, 11, 4, true, {6.2, 26, 3.5, 12, 4, 5.5, 6, 16}},
      {"password without buttons", 1, 15, kpCalcWd(12), false, {4.7, 26, 3.5, (26 - kpCalcWd(12)) / 2 + 1,
                                                                  kpCalcWd(12), 4.0, 6, 16}},
      {"three lines", 3, 10, 4, true, {8.2, 26, 5.5, 12, 4, 7.5, 6, 16}},
      {"a wide prompt", 1, 75, 4, true, {6.2, 62, 3.5, 30, 4, 5.5, 24, 34}},
  };
  for (const Case& c : cases) {
    PromptLayout l = LayOutPrompt(c.lines, c.nWd, c.nGetWd, c.buttons);
    EXPECT_DOUBLE_EQ(l.nRows, c.expected.nRows) << c.what;
    EXPECT_DOUBLE_EQ(l.nCols, c.expected.nCols) << c.what;
    EXPECT_DOUBLE_EQ(l.fieldRow, c.expected.fieldRow) << c.what;
    EXPECT_NEAR(l.fieldCol, c.expected.fieldCol, 1e-9) << c.what;
    EXPECT_DOUBLE_EQ(l.buttonRow, c.expected.buttonRow) << c.what;
    EXPECT_DOUBLE_EQ(l.okCol, c.expected.okCol) << c.what;
    EXPECT_DOUBLE_EQ(l.cancelCol, c.expected.cancelCol) << c.what;
  }
  // A single blank is the sign for a cancelled prompt. An empty answer and two blanks are real
  // answers, so the text must not be trimmed before this test.
  EXPECT_TRUE(PromptCancelled(" "));
  EXPECT_FALSE(PromptCancelled(""));
  EXPECT_FALSE(PromptCancelled("  "));
}

// With both flags set the list gives up 2.1 rows of its height, 10.6 against 8.5. It then ends at
// 1 + 8.5 = 9.5, just above the buttons at 9.8.
TEST(ChoiceLayout, TitleBarAndButtonsMoveTheList) {
  ChoiceLayout with = LayOutChoice(10, 24, true, true);
  EXPECT_DOUBLE_EQ(with.listRow, 1);
  EXPECT_DOUBLE_EQ(with.listHeight, 8.5);
  EXPECT_DOUBLE_EQ(with.listWidth, 24);
  EXPECT_DOUBLE_EQ(with.buttonRow, 9.8);
  EXPECT_DOUBLE_EQ(with.okCol, 8.1);
  EXPECT_DOUBLE_EQ(with.cancelCol, 13.6);
  ChoiceLayout bare = LayOutChoice(10, 24, false, false);
  EXPECT_DOUBLE_EQ(bare.listRow, 1.1);
  EXPECT_DOUBLE_EQ(bare.listCol, 1.25);
  EXPECT_DOUBLE_EQ(bare.listHeight, 10.6);
  EXPECT_DOUBLE_EQ(bare.listWidth, 23.7);
  EXPECT_DOUBLE_EQ(bare.buttonRow, 10.5);
}

}  // namespace
}  // namespace popups
