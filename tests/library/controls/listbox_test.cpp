// The library's list box on a real window, offscreen: its size from the
// items, the wrap keys typed as a user would, the click that chooses, the
// wheel, and its going with nothing left over.

#include "library/controls/listbox.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::gui::Point;
using rt::gui::Size;
using namespace rt::gui::testing;

// Arguments for a box at row 1, column 1 on the dialog's drawing area. Fields left out here keep
// the defaults of ListBoxArgs, so a test sets just the ones it is about.
ListBoxArgs ThreeItems(const rt::GuiDialogPtr& dialog) {
  return {.nRow = 1, .nCol = 1, .aArray = rt::NewArray({"Apple", "apricot", "Banana"}),
          .oParent = rt::Value(dialog->drawingArea)};
}

// Reads the number of the marked item, counted from 1, out of the first element of the array that
// editBuffer() returns. An element that holds no integer reads as 0.
int Marked(kpcListBox& box) { return box.editBuffer().array()->get(1).intOr(0); }

TEST(ListBox, SizeFollowsTheItemsAndTheModeLetter) {
  RunScenario([] {
    auto dialog = MakeDialog({400, 300});
    rt::ArrayPtr ten = rt::NewArray();
    // Item 5 (i == 4) gets 12 characters and the others 3, so the width has to come from a search
    // for the longest item, not from the first or the last.
    for (int i = 0; i < 10; ++i) ten->items.push_back(std::string(i == 4 ? 12 : 3, 'x'));
    auto box = kpListBox({.nRow = 2, .nCol = 3, .aArray = ten, .oParent = rt::Value(dialog->drawingArea),
                          .lAdjHt = false});
    const int parentHt = dialog->drawingArea->currentSize().h;
    // The grid is 10 pixels a column and 20 a row: 12.46 columns give 124.6, rounded to 125, and
    // 7.5 rows give 150.
    EXPECT_EQ(box->currentSize(), (Size{125, 150})) << "12.46 columns, 7.5 rows";
    // Column 3 starts at (3 - 1) * 10 = 20. Positions count from the bottom of the parent, so a
    // box whose top lies one row (20 pixels) down has its lower edge at parentHt - 20 - height.
    EXPECT_EQ(box->currentPos(), (Point{20, parentHt - 20 - 150}));
    EXPECT_EQ(box->numItems(), 10);
    EXPECT_EQ(box->getItem(5), std::string(12, 'x'));

    // Without lAdjHt = false the height is cut to whole items. The lower edge must rise by the
    // amount cut, or the box would slip down from its row.
    auto fitted = kpListBox({.nRow = 2, .nCol = 3, .aArray = ten, .oParent = rt::Value(dialog->drawingArea)});
    const Size s = fitted->currentSize();
    EXPECT_LE(s.h, 150) << "whole items only";
    EXPECT_GT(s.h, 100);
    EXPECT_EQ(fitted->currentPos().y + s.h, parentHt - 20) << "the top edge stays";

    // The first letter decides, in either case. No value, an empty text and an unknown letter all
    // give mode 1.
    const std::pair<rt::Value, int> modes[] = {{rt::Value(), 1}, {"m", 2}, {"Extended", 3},
                                               {"single", 1}, {"x", 1}, {"", 1}};
    for (const auto& [mode, code] : modes) {
      ListBoxArgs args = ThreeItems(dialog);
      args.cMode = mode;
      EXPECT_EQ(kpListBox(args)->markMode, code) << mode.textOr("NIL");
    }
    ListBoxArgs sized = ThreeItems(dialog);
    // Sizes that are given replace the ones worked out from the items: 8 columns by 3 rows are 80
    // x 60 pixels.
    sized.nRowHt = 3, sized.nColWd = 8, sized.lAdjHt = false;
    EXPECT_EQ(kpListBox(sized)->currentSize(), (Size{80, 60}));
    dialog->destroy();
  });
}

TEST(ListBox, ArrowKeysWrapOnlyInSingleModeWithWrapOn) {
  struct Case {
    bool wrap;
    const char* mode;
    int from;
    Qt::Key key;
    int marked;
  };
  // Covers both ends with wrap on, two moves inside the list, both ends with wrap off, and both
  // ends in mode M, where the mark stays put although lWrap is set.
  const Case cases[] = {
      {true, "S", 1, Qt::Key_Up, 3},   {true, "S", 3, Qt::Key_Down, 1},
      {true, "S", 2, Qt::Key_Down, 3}, {true, "S", 2, Qt::Key_Up, 1},
      {false, "S", 1, Qt::Key_Up, 1},  {false, "S", 3, Qt::Key_Down, 3},
      {true, "M", 1, Qt::Key_Up, 1},   {true, "M", 3, Qt::Key_Down, 3},
  };
  RunScenario([&] {
    auto dialog = MakeDialog({400, 300});
    for (const Case& c : cases) {
      ListBoxArgs args = ThreeItems(dialog);
      args.lWrap = c.wrap, args.cMode = c.mode;
      auto box = kpListBox(args);
      std::vector<int> seen;
      box->onKeyboard = Recorder(seen);
      // Marks the starting item before the focus and the key arrive, so each case starts from
      // `from`.
      box->setData(rt::Value(c.from), true);
      SetAppFocus(rt::Value(box));
      // Lets the focus change go through first; the typed key needs the box to have the focus.
      PumpPending();
      Type(box, c.key);
      PumpPending();
      EXPECT_EQ(Marked(*box), c.marked) << c.mode << (c.wrap ? " wrap " : " ") << c.from << " key " << c.key;
      // In a list of three items a move of more than one place can only be a wrap: 1 to 3 or 3 to
      // 1 is a distance of 2, a plain step is 1, and a key stopped at the end is 0.
      const bool wraps = c.wrap && c.mode[0] == 'S' && c.marked != c.from &&
                         std::abs(c.marked - c.from) > 1;
      // A key that cannot move the mark, such as Up on item 1 without wrap, still reaches the
      // block once.
      EXPECT_EQ(seen.size(), wraps ? 0u : 1u) << "a wrap move does not reach the owner's block";
      box->destroy();
    }
    dialog->destroy();
  });
}

TEST(ListBox, EnterChoosesTheMarkedItemAndTheOwnerSeesTheKey) {
  RunScenario([] {
    auto dialog = MakeDialog({400, 300});
    auto box = kpListBox(ThreeItems(dialog));
    std::vector<int> keys, chosen;
    box->onKeyboard = Recorder(keys);
    box->onItemSelected = Recorder(chosen);
    box->setData(rt::Value(2), true);
    SetAppFocus(rt::Value(box));
    PumpPending();
    Type(box, Qt::Key_Return);
    Type(box, Qt::Key_A);
    // The key block and the selection block are both reached through the event queue, so the test
    // waits for two keys and a choice before it compares.
    EXPECT_TRUE(PumpUntil([&] { return keys.size() == 2 && !chosen.empty(); }));
    // Key_A without Shift arrives as the character 'a'. The chosen list below must hold one entry,
    // which shows that the letter chose nothing.
    EXPECT_EQ(keys, (std::vector<int>{rt::gui::key::kEnter, 'a'}));
    EXPECT_EQ(chosen, std::vector<int>{2});
    dialog->destroy();
  });
}

// Clicks item `n` of the box's native list as a user would.
void ClickItem(const std::shared_ptr<kpcListBox>& box, int n) {
  // Widgets may be touched only on Qt's GUI thread, so finding the item and clicking it both run
  // there. The cast is unchecked and relies on the box's widget being a QListWidget.
  rt::gui::CallOnQt([&] {
    auto* list = static_cast<QListWidget*>(box->widget());
    // Items count from 1 here and from 0 in Qt: n = 2 is row 1. The click goes to the viewport
    // because visualItemRect() gives viewport coordinates. The item must exist, as item() returns
    // null for a row out of range.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(n - 1)).center());
  });
}

TEST(ListBox, AClickChoosesInSingleModeWithClickOnElseOnlyMarks) {
  struct Case {
    bool click;
    const char* mode;
    bool chooses;
  };
  RunScenario([] {
    auto dialog = MakeDialog({400, 300});
    // A choice needs both lClick and mode S; taking away either one leaves a click that just
    // marks.
    for (const Case& c : {Case{true, "S", true}, Case{false, "S", false}, Case{true, "M", false}}) {
      ListBoxArgs args = ThreeItems(dialog);
      args.lClick = c.click, args.cMode = c.mode;
      auto box = kpListBox(args);
      std::vector<int> chosen, marked;
      box->onItemSelected = Recorder(chosen);
      box->onItemMarked = Recorder(marked);
      PumpPending();
      ClickItem(box, 2);
      // Each case waits for the mark, but for a choice only where one is expected; otherwise the
      // wait would run out.
      EXPECT_TRUE(PumpUntil([&] { return !marked.empty() && (!c.chooses || !chosen.empty()); }));
      // Handles what is still queued, so that a choice arriving late would be seen before the list
      // is expected to be empty.
      PumpPending();
      EXPECT_EQ(chosen, c.chooses ? std::vector<int>{2} : std::vector<int>{}) << c.mode << c.click;
      EXPECT_EQ(marked.back(), 2);
      EXPECT_EQ(Marked(*box), 2);
      box->destroy();
    }
    dialog->destroy();
  });
}

TEST(ListBox, TheWheelStepsOneItemANotification) {
  RunScenario([] {
    auto dialog = MakeDialog({400, 300});
    auto box = kpListBox(ThreeItems(dialog));
    box->setData(rt::Value(2), true);
    SetAppFocus(rt::Value(box));
    PumpPending();
    // -360 is three times the size of the 120 sent below, yet one notification stands for one
    // step. The sign gives the direction: negative moves from 2 to 3, positive back to 2.
    box->handleEvent(rt::gui::event::kWheel, rt::NewArray({5, 5}), rt::NewArray({0, -360}));
    EXPECT_TRUE(PumpUntil([&] { return Marked(*box) == 3; })) << "toward the user: Down, once";
    box->handleEvent(rt::gui::event::kWheel, rt::NewArray({5, 5}), rt::NewArray({0, 120}));
    EXPECT_TRUE(PumpUntil([&] { return Marked(*box) == 2; }));
    dialog->destroy();
  });
}

TEST(ListBox, ComesAndGoesWithNothingLeftOver) {
  RunScenario([] {
    auto dialog = MakeDialog({400, 300});
    std::weak_ptr<kpcListBox> weak;
    {
      // The inner block ends the life of this shared pointer, so that afterwards `weak` shows
      // whether something else still holds the box.
      auto box = kpListBox(ThreeItems(dialog));
      weak = box;
      box->hide();
      box->show();
      EXPECT_TRUE(box->isVisible());
      box->destroy();
    }
    // Queued events may still refer to the box; they are handled before its release is checked.
    PumpPending();
    EXPECT_TRUE(weak.expired());
    // The parent must have dropped the box from its children too, not just let the object go.
    EXPECT_EQ(dialog->drawingArea->children().array()->size(), 0u);
    dialog->destroy();
  });
}

}  // namespace

namespace {

TEST(ListTypeAhead, SearchesByTheTypedPrefixThenWithoutItsLastCharacter) {
  const std::vector<std::string> items = {"Apple", "apricot", "Banana", " Cherry "};
  // One typed key: the field's text before it, the item expected (counted from 1, 0 for none) and
  // the text the field gets.
  struct Case {
    const char* field;
    int key;
    int item;
    const char* text;  // nullptr: the field keeps its text
  };
  // The trimmed text plus the key is looked up as a prefix, ignoring case. A hit returns that much
  // of the item in the item's own spelling: "Ap" + 'r' finds "apricot" and gives "apr". On a miss
  // the search runs again without the last character, which may mark an item but leaves the text
  // alone.
  const Case cases[] = {
      {"", 'a', 1, "A"},          // the capital taken from the item
      {"A", 'p', 1, "Ap"},
      {"Ap", 'r', 2, "apr"},
      {"apr", 'x', 2, nullptr},   // no "aprx": "apr" marks apricot only
      {"  b  ", 'A', 3, "Ba"},    // the field's text trimmed; any case
      {"ap", ' ', 1, nullptr},    // a blank at the end never matches a longer item
      {"apr", 8, 1, "Ap"},        // Backspace
      {"zz", 'z', 0, nullptr},
      {"", 'c', 1, nullptr},      // " Cherry" begins with a blank; the empty text marks the first item
  };
  for (const Case& c : cases) {
    // An empty result means that the key is not one for the search. That differs from a match with
    // item 0, where the search ran and found nothing, as for "zz" + 'z'.
    std::optional<TypeAheadMatch> match = ListTypeAhead(items, c.field, c.key);
    ASSERT_TRUE(match) << c.field << " + " << c.key;
    EXPECT_EQ(match->item, c.item) << c.field << " + " << c.key;
    EXPECT_EQ(match->fieldText, c.text ? std::optional<std::string>(c.text) : std::nullopt)
        << c.field << " + " << c.key;
  }
  // Esc and Down are no typed characters, so they give no result at all and the caller can treat
  // them as ordinary keys.
  EXPECT_FALSE(ListTypeAhead(items, "a", rt::gui::key::kEsc));
  EXPECT_FALSE(ListTypeAhead(items, "a", rt::gui::key::kDown));
}

}  // namespace
