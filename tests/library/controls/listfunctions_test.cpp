// Finding and sorting list box items, and where a memo's lines start.

#include "library/controls/listfunctions.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/gui/controls/guilistbox.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::gui::testing::MakeControl;
using rt::gui::testing::MakeDialog;
using rt::gui::testing::RunScenario;

// Copies the items in list order, numbers 1 to numItems() inclusive, so that a sort can be checked
// with one comparison.
std::vector<std::string> Items(const rt::GuiListBox& list) {
  std::vector<std::string> items;
  for (int i = 1; i <= list.numItems(); ++i) items.push_back(list.getItem(i));
  return items;
}

TEST(ListFunctions, ScanFindsTheFirstExactItem) {
  RunScenario([] {
    auto dialog = MakeDialog();
    auto list = MakeControl<rt::GuiListBox>(dialog, {10, 10}, {200, 150});
    EXPECT_EQ(kpScanList(*list, "a"), 0) << "an empty list";
    for (const char* item : {"pear", "apple", "apple", "app"}) list->addItem(item);
    // The first of two equal items wins: "apple" stands at 2 and 3. A result of 0 means not found,
    // which is free for that use because items count from 1.
    EXPECT_EQ(kpScanList(*list, "apple"), 2);
    EXPECT_EQ(kpScanList(*list, "app"), 4) << "exact, not a prefix";
    EXPECT_EQ(kpScanList(*list, "Apple"), 0);
    dialog->destroy();
  });
}

TEST(ListFunctions, SortWithAndWithoutCase) {
  RunScenario([] {
    auto dialog = MakeDialog();
    auto list = MakeControl<rt::GuiListBox>(dialog, {10, 10}, {200, 150});
    for (const char* item : {"banana", "Apple", "apple", "Cherry"}) list->addItem(item);
    // Without the second argument capitals sort before small letters, so "Cherry" comes ahead of
    // "apple".
    kpSortList(*list);
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"Apple", "Cherry", "apple", "banana"}));
    // With true the case no longer counts, and "Cherry" moves behind "banana".
    kpSortList(*list, rt::Value(true));
    EXPECT_EQ(Items(*list), (std::vector<std::string>{"Apple", "apple", "banana", "Cherry"}));
    dialog->destroy();
  });
}

TEST(ListFunctions, MemoPosGivesTheStartOfEachWrappedLine) {
  RunScenario([] {
    rt::ArrayPtr one = kpMemoPos("short", 20);
    ASSERT_EQ(one->size(), 1u);
    EXPECT_EQ(one->at(1).num(), 1);
    // Each word is as wide as the line, so the text needs at least three lines. The test asks for
    // rising start positions and does not fix where the blanks between the words go.
    rt::ArrayPtr lines = kpMemoPos(std::string(12, 'w') + " " + std::string(12, 'w') + " " + std::string(12, 'w'), 12);
    ASSERT_GE(lines->size(), 3u);
    for (size_t i = 2; i <= lines->size(); ++i) EXPECT_GT(lines->at(i).num(), lines->at(i - 1).num());
  });
}

}  // namespace
