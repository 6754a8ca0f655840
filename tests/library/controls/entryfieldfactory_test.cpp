// The plain entry field factories: size from the buffer length, defaults,
// pixel mode, and a field that waits for its caller's create().

#include "library/controls/entryfieldfactory.h"

#include <gtest/gtest.h>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;

TEST(EntryFieldFactory, SizedFromItsBufferAndNotYetCreated) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog({400, 300});
    const Value parent(dialog->drawingArea);
    kpSetCoords("rc");
    // The width in columns for ten characters, turned into pixels; adding 0.5 before the cast
    // rounds to the nearest pixel instead of cutting off.
    const int width = static_cast<int>(kpCalcWd(10) * kColumnPixels + 0.5);
    struct Case {
      Value nColWd, nRowHt;
      rt::gui::Size size;
    };
    // A missing size and a zero both mean the default: width from the buffer length, height one
    // row. Given sizes count in cells, so 12 columns by 2 rows is 120 by 40 pixels, at 10 and 20
    // pixels a cell.
    const Case cases[] = {{Value(), Value(), {width, 20}}, {Value(0), Value(0), {width, 20}}, {Value(12), Value(2), {120, 40}}};
    for (const Case& c : cases) {
      rt::GuiSlePtr field = kpSle(2, 5, 10, parent, c.nColWd, {}, {}, {}, {}, {}, {}, c.nRowHt);
      EXPECT_EQ(field->currentSize(), c.size);
      // The factory only prepares the field; the caller may still change it before calling
      // create(), as done at the end of this loop.
      EXPECT_EQ(field->status(), rt::gui::kNotCreated);
      EXPECT_TRUE(field->editable && field->tabStop && field->clipSiblings && !field->autoTab);
      EXPECT_EQ(field->bufferLength, 10);
      EXPECT_EQ(field->presParam(rt::gui::pp::kFont), kpSetFont());
      EXPECT_EQ(field->presParam(rt::gui::pp::kForeground), Value(16777216));
      EXPECT_EQ(field->presParam(rt::gui::pp::kBackground), Value(33554431));
      EXPECT_TRUE(field->create());
    }
    dialog->destroy();
  });
}

TEST(EntryFieldFactory, PixelModeWidthAndHeightArePixels) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog({400, 300});
    kpSetCoords("ulpx");
    rt::GuiSlePtr field = kpSle(30, 40, 10, Value(dialog->drawingArea));
    // The default size comes out in the same pixels as in row-and-column mode.
    EXPECT_EQ(field->currentSize(), (rt::gui::Size{static_cast<int>(kpCalcWd(10) * kColumnPixels + 0.5), 20}));
    // In this mode the first argument is the x position.
    EXPECT_EQ(field->currentPos().x, 30);
    // Taken as pixels without scaling; as columns, 150 would be 1500 pixels wide.
    rt::GuiSlePtr fixed = kpSle(30, 40, 10, Value(dialog->drawingArea), 150, {}, {}, {}, {}, {}, {}, 30);
    EXPECT_EQ(fixed->currentSize(), (rt::gui::Size{150, 30}));
    kpSetCoords("rc");
    dialog->destroy();
  });
}

TEST(EntryFieldFactory, GetIsTheSameField) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog({400, 300});
    const Value parent(dialog->drawingArea), colours(rt::NewArray({255, 65535}));
    // The flags differ from the defaults checked in the first test, so the two checks at the end
    // show that they reach the field rather than merely agreeing between both factories.
    rt::GuiSlePtr a = kpSle(3, 4, 8, parent, {}, false, false, true, "9.Arial", {}, false, {}, colours);
    rt::GuiSlePtr b = kpGet(3, 4, 8, parent, {}, false, false, true, "9.Arial", {}, false, {}, colours);
    EXPECT_EQ(a->currentPos(), b->currentPos());
    EXPECT_EQ(a->currentSize(), b->currentSize());
    for (int id : {rt::gui::pp::kFont, rt::gui::pp::kForeground, rt::gui::pp::kBackground})
      EXPECT_EQ(a->presParam(id), b->presParam(id)) << id;
    // Compares with a fixed value, as two fields could agree and both be wrong. The second element
    // of the colour array is the background.
    EXPECT_EQ(a->presParam(rt::gui::pp::kBackground), Value(65535));
    EXPECT_EQ(std::tie(a->editable, a->tabStop, a->autoTab, a->clipSiblings, a->bufferLength),
              std::tie(b->editable, b->tabStop, b->autoTab, b->clipSiblings, b->bufferLength));
    EXPECT_FALSE(a->editable);
    EXPECT_TRUE(a->autoTab);
    dialog->destroy();
  });
}

}  // namespace
