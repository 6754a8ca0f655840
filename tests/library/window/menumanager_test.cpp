// The menu manager on a real window: help keys by menu, the help bar, items
// by id, and the keys and positions that inserting and deleting move.

#include "library/window/menumanager.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/fonts.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using rt::gui::testing::MakeDialog;
using rt::gui::testing::RunScenario;

// A menu item as the manager takes it: caption first, then the action. Without an action the
// second element is nil.
rt::ArrayPtr Item(const char* caption, Value action = {}) { return rt::NewArray({Value(caption), action}); }

// An action that counts its own runs. The block holds a reference to `count`, so the variable must
// outlive every call of the block.
Value Counter(int& count) {
  return Value(rt::NewBlock([&count](rt::ValueList&) {
    ++count;
    return Value();
  }));
}

// Copies the help entries in stored order, so a comparison with this list checks the order of
// `aHelp` as well as its contents.
std::vector<std::pair<int, std::string>> Keys(const kpcMenuMgr& mm) {
  std::vector<std::pair<int, std::string>> keys;
  for (const auto& h : mm.aHelp) keys.emplace_back(h.key, h.text);
  return keys;
}

// Pairs the id of an item with its position, again in stored order. An id that is not text shows
// as "NIL".
std::vector<std::pair<std::string, int>> Positions(const kpcMenuMgr& mm) {
  std::vector<std::pair<std::string, int>> positions;
  for (const auto& i : mm.aItems) positions.emplace_back(i.id.isText() ? i.id.text() : "NIL", i.position);
  return positions;
}

TEST(MenuManager, SubmenusGetBaseKeysAndEntriesTheirHelpKeys) {
  RunScenario([] {
    auto dialog = MakeDialog();
    // This static control serves as the help bar: `barcap` writes the help text for a key into its
    // caption.
    auto help = std::make_shared<rt::GuiStatic>(Value(dialog->drawingArea), Value(), rt::gui::Point{0, 0},
                                                rt::gui::Size{200, 20});
    ASSERT_TRUE(help->create());
    kpcMenuMgrPtr mm = kpMMgr(Value(dialog), Value(help));
    auto file = mm->addSubMenu("mainbar", "~File", "file", "files");
    auto edit = mm->addSubMenu("mainbar", "~Edit", "edit", "edits");
    mm->addSubMenu("mainbar", "~Help", "help", "help");
    // The base key counts submenus in the order they are made, whatever their depth: this fourth
    // one gets 4000. Its help key comes from its place in the parent instead: base 2000 of "edit"
    // plus position 1 gives 2001.
    auto deeper = mm->addSubMenu("edit", "~More", "more", "more edits");
    EXPECT_EQ(file->cargo, Value(1000));
    EXPECT_EQ(edit->cargo, Value(2000));
    EXPECT_EQ(deeper->cargo, Value(4000));
    EXPECT_EQ(Keys(*mm), (std::vector<std::pair<int, std::string>>{
                             {1, "files"}, {2, "edits"}, {3, "help"}, {2001, "more edits"}}));
    // The first entry of "file", so its key is 1000 + 1 = 1001, which `barcap` asks for below.
    mm->addMenuItem("file", {}, rt::NewArray({Value(), Value(), 4, 0}));
    mm->barcap(2);
    EXPECT_EQ(help->caption, Value("edits"));
    mm->barcap(1001);
    EXPECT_EQ(help->caption, Value(" ")) << "a separator has no help text";
    mm->oMsgBar = Value();
    mm->barcap(2);  // without a help bar nothing happens
    dialog->destroy();
  });
}

TEST(MenuManager, ItemsWithoutIdShareXAndOnlyTheFirstIsFound) {
  RunScenario([] {
    auto dialog = MakeDialog();
    kpcMenuMgrPtr mm = kpMMgr(Value(dialog));
    mm->addSubMenu("mainbar", "~File", "file");
    int first = 0, second = 0;
    mm->addMenuItem("file", {}, Item("One", Counter(first)));
    mm->addMenuItem("file", {}, Item("Two", Counter(second)));
    // Both items answer to "x", the id given to items added without one. The search stops at the
    // first, so item 2 stays enabled.
    EXPECT_TRUE(mm->disableItem("x"));
    auto menu = mm->getMenuObj("file");
    EXPECT_FALSE(menu->isItemEnabled(1));
    EXPECT_TRUE(menu->isItemEnabled(2));
    EXPECT_FALSE(mm->checkItem("x")) << "a disabled item keeps its mark";
    EXPECT_FALSE(menu->isItemChecked(1));
    mm->triggerItem("x");
    EXPECT_EQ(first, 0) << "a disabled item is not triggered";
    mm->enableItem("x");
    mm->triggerItem("x");
    // A sum of 1 together with `first` at 1 shows that the second item's block never ran.
    EXPECT_EQ(first + second, 1);
    EXPECT_EQ(first, 1);
    EXPECT_FALSE(mm->disableItem("nope"));
    EXPECT_TRUE(mm->getInum("nope").isNil());
    EXPECT_EQ(mm->setMenuColor("file", 255), Value()) << "colours need owner drawing";
    dialog->destroy();
  });
}

TEST(MenuManager, InsertingAndDeletingMoveTheKeysAndPositionsAfter) {
  RunScenario([] {
    auto dialog = MakeDialog();
    kpcMenuMgrPtr mm = kpMMgr(Value(dialog));
    mm->addSubMenu("mainbar", "~File", "file");
    mm->addMenuItem("file", "a", Item("A"), "ha");
    mm->addMenuItem("file", "b", Item("B"), "hb");
    mm->addMenuItem("file", "c", Item("C"), "hc");
    int inserted = 0;
    // Inserting at 2 pushes "b" from 2 to 3 and "c" from 3 to 4, and their help keys move along,
    // such as 1002 to 1003 for "hb".
    ASSERT_TRUE(mm->insertItem("file", 2, "new", Item("N", Counter(inserted)), "hn"));
    // The new entry stands last although its key is 1002: the list keeps the order of adding, not
    // of position. The same holds for the items below.
    EXPECT_EQ(Keys(*mm), (std::vector<std::pair<int, std::string>>{
                             {1001, "ha"}, {1003, "hb"}, {1004, "hc"}, {1002, "hn"}}));
    EXPECT_EQ(Positions(*mm), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 3}, {"c", 4}, {"new", 2}}));
    // The id must still lead to the right item after the move; a stale position would run another
    // item's action or none.
    mm->triggerItem("new");
    EXPECT_EQ(inserted, 1);

    // Deleting by position also drops the item's id and help entry, and those behind it move down
    // by one, which restores the state before the insertion.
    ASSERT_TRUE(mm->deleteItem("file", 2));
    EXPECT_EQ(Keys(*mm), (std::vector<std::pair<int, std::string>>{{1001, "ha"}, {1002, "hb"}, {1003, "hc"}}));
    EXPECT_EQ(Positions(*mm), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 2}, {"c", 3}}));
    // The second argument may also be an id. An unknown one gives false and leaves the three items
    // in place.
    EXPECT_FALSE(mm->deleteItem("file", Value("unknown")));
    EXPECT_EQ(mm->getMenuObj("file")->numItems(), 3);
    dialog->destroy();
  });
}

TEST(MenuManager, TheProcessWideManagerIsSetOnceAndRead) {
  RunScenario([] {
    auto dialog = MakeDialog();
    kpcMenuMgrPtr mm = kpMMgr(Value(dialog));
    // With an argument the call stores the manager and returns it; without one it returns what was
    // stored. The order of these two lines therefore matters.
    EXPECT_EQ(kpGetMMO(mm), mm);
    EXPECT_EQ(kpGetMMO(), mm);
    dialog->destroy();
  });
}

TEST(OwnerDrawnMenu, ItemsMeasureTheirCaptionAndMargins) {
  RunScenario([] {
    auto dialog = MakeDialog();
    // The third argument turns owner drawing on, which the measuring and painting below depend on.
    kpcMenuMgrPtr mm = kpMMgr(Value(dialog), Value(), true);
    auto file = mm->addSubMenu("mainbar", "~File", "file");
    const Value separator(rt::NewArray({Value(), Value(), 4, 0}));
    mm->addMenuItem("file", {}, separator.array());
    mm->addMenuItem("file", {}, Item("~Open\tCtrl+O"));
    mm->addMenuItem("file", {}, rt::NewArray({Value(), Value(), 4, 0}));
    mm->addMenuItem("file", {}, rt::NewArray({Value(7)}));
    // Fixed font measures make the expected sizes computable, and a width of 0 is the starting
    // point for the widest item so far.
    file->nFontWd = 5;
    file->nFontHt = 13;
    file->nItemWdPx = 0;
    auto measure = [&](int n) {
      // `measureItem` returns its result through the array: width in element 1, height in element
      // 2.
      rt::ArrayPtr dims = rt::NewArray({0, 0});
      file->measureItem(n, Value(dims));
      return std::pair{dims->at(1).num(), dims->at(2).num()};
    };
    // Measured with the manager's own font, so the expectation holds whatever font the machine
    // supplies.
    const double w = rt::gui::TextWidth(mm->oMenuFont, "OpenCtrl+O");
    // The order of these four calls is part of the test, since a width depends on the items
    // measured before it.
    EXPECT_EQ(measure(1), (std::pair{0.0, 4.5})) << "a separator before any text is 0 wide";
    // With the font values above this is w + 40 + 13.5 = w + 53.5 wide and 13 + 9 = 22 high.
    EXPECT_EQ(measure(2), (std::pair{w + 8 * 5 + 3 * 4.5, 13 + 9.0})) << "without the ~ and the Tab";
    EXPECT_EQ(measure(3), (std::pair{w + 53.5, 4.5})) << "as wide as the widest item";
    // The margins are added to the widest width so far, not to a text width: w + 53.5 + 18 + 40 =
    // w + 111.5.
    EXPECT_EQ(measure(4), (std::pair{w + 53.5 + 4 * 4.5 + 8 * 5, 22.0})) << "a caption that is no text";

    auto page = std::make_shared<rt::GuiBitmap>();
    // An off-screen page as high as a text item, 22 pixels. No pixel is compared afterwards; the
    // loop just has to get through the painting.
    ASSERT_TRUE(page->make(200, 22));
    auto space = std::make_shared<rt::GuiPresSpace>();
    ASSERT_TRUE(space->create(page->drawingSurface(), 200, 22));
    for (int n = 1; n <= 4; ++n)  // every kind of item paints
      file->drawItem(Value(space), Value(rt::NewArray({n, 3, 1, rt::NewArray({0, 0, 200, 22})})));
    dialog->destroy();
  });
}

}  // namespace
