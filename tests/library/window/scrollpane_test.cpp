// The scrollable pane on a real window: bars that show when the pane becomes
// smaller than its canvas, their ranges, and the canvas following them.

#include "library/window/scrollpane.h"

#include <gtest/gtest.h>

#include <utility>

#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;
using rt::gui::Point;
using rt::gui::Size;
using rt::gui::testing::PumpPending;
using rt::gui::testing::PumpUntil;
using rt::gui::testing::RunScenario;

// The size of the drawing area, and so of the canvas before any resize. The expected numbers in
// the tests are worked out from it.
constexpr Size kArea{300, 200};

// A window whose drawing area a pane fills, made by setCanvas.
struct PaneWindow {
  // `nYincr` is the vertical scroll unit in pixels; with nil the ranges below count single pixels.
  explicit PaneWindow(Value nYincr = {}) {
    // The outer size adds 8 and 28 pixels for the frame, which leaves exactly `kArea` inside; the
    // first test checks this.
    dlg = std::make_shared<kpcDlg>(Value(), Value(), "Pane", Value(), Value(), Value(), Value(), Value(), true, "A",
                                   rt::NewArray({10, 10, kArea.w + 8, kArea.h + 28}));
    // EXPECT rather than ASSERT, because a constructor cannot use the ASSERT macros, which return
    // from the function.
    EXPECT_TRUE(dlg->create());
    canvas = dlg->setCanvas(Value(), Value(), nYincr);
    // Read after `setCanvas`, which makes the pane.
    pane = dlg->oBase;
  }
  ~PaneWindow() { dlg->destroy(); }

  // Gives the pane a new size and handles the resize event that follows, so
  // no resize of an earlier step arrives while a later one is checked.
  void resizeTo(Size size) {
    pane->setSize(size);
    PumpPending();
  }

  kpcDlgPtr dlg;
  Value canvas;
  kpcPanePtr pane;
};

using Range = std::pair<int, int>;
// The runtime gives a range as a two-element array; read as a point, x is the lower end and y the
// upper.
Range RangeOf(const Value& range) { return {rt::gui::ToPoint(range).x, rt::gui::ToPoint(range).y}; }

TEST(ScrollPane, FillsTheDrawingAreaWithTheCanvasAndNoBars) {
  RunScenario([] {
    PaneWindow w;
    ASSERT_TRUE(w.pane);
    EXPECT_EQ(w.pane->currentPos(), (Point{0, 0}));
    EXPECT_EQ(w.pane->currentSize(), kArea);
    EXPECT_EQ(w.pane->aOrigSize, kArea);
    EXPECT_EQ(w.canvas, Value(w.pane->oCanvas));
    EXPECT_EQ(w.pane->oCanvas->currentSize(), kArea);
    EXPECT_FALSE(w.pane->lVbarVis || w.pane->lHbarVis || w.pane->lSqVis);
    EXPECT_EQ(w.pane->oSquare->currentPos(), (Point{kArea.w - 16, 0}));
  });
}

TEST(ScrollPane, ShrinkingBringsBothBarsWhichMoveTheCanvas) {
  RunScenario([] {
    PaneWindow w;
    // Only the height falls short, 190 against 200. The vertical bar then leaves 300 - 16 = 284 of
    // the width, too little for the canvas, so the horizontal bar follows.
    w.resizeTo({kArea.w, kArea.h - 10});
    EXPECT_TRUE(w.pane->lVbarVis);
    EXPECT_TRUE(w.pane->lHbarVis) << "the vertical bar takes 16 pixels of the width";
    EXPECT_TRUE(w.pane->lSqVis);
    // The horizontal bar leaves 190 - 16 = 174 pixels of height, which hides 26 of the canvas; the
    // range goes 8 further, to 34. Across, 16 hidden pixels and the same 8 give 24.
    EXPECT_EQ(RangeOf(w.pane->aVRange), Range(0, 34));
    EXPECT_EQ(RangeOf(w.pane->aHRange), Range(0, 24));
    // Positions count from the bottom left, so -10 puts the top of the 200-pixel canvas at 190,
    // the top edge of the pane.
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{0, -10}));
    EXPECT_EQ(w.pane->oVbar->currentPos(), (Point{kArea.w - 16, 16}));
    EXPECT_EQ(w.pane->oHbar->currentSize(), (Size{kArea.w - 16, 16}));

    // The bar gets its value first and `moveCv` is then called by hand, as no user drags the
    // slider here.
    w.pane->oVbar->setData(5);
    w.pane->moveCv(rt::NewArray({5, rt::GuiScrollBar::kSliderTrack}), "V");
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{0, -5})) << "lifted by 5";
    w.pane->oVbar->setData(0);
    w.pane->moveCv(rt::NewArray({0, rt::GuiScrollBar::kSliderTrack}), "V");
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{0, -10}));

    // With the delay on, tracking messages leave the canvas alone, and the end-of-scroll message
    // makes the move.
    w.pane->lScrollDelay = true;
    w.pane->oHbar->setData(7);
    w.pane->moveCv(rt::NewArray({7, rt::GuiScrollBar::kSliderTrack}), "H");
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{0, -10})) << "still while dragged";
    w.pane->moveCv(rt::NewArray({7, rt::GuiScrollBar::kEndScroll}), "H");
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{-7, -10})) << "the whole move at the end";
    w.pane->oHbar->setData(0);
    w.pane->moveCv(Value(), "H");

    w.resizeTo(kArea);
    EXPECT_FALSE(w.pane->lVbarVis || w.pane->lHbarVis || w.pane->lSqVis);
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{0, 0}));
  });
}

TEST(ScrollPane, RangeCountsScrollUnits) {
  RunScenario([] {
    PaneWindow w(3);
    w.resizeTo({kArea.w, kArea.h - 10});
    // Eleven units cover 33 pixels, so a twelfth is needed to reach the last one.
    EXPECT_EQ(RangeOf(w.pane->aVRange), Range(0, 12)) << "34 / 3 rounded up";
  });
}

TEST(ScrollPane, GrowingKeepsTheCanvasAtTheTopLeft) {
  RunScenario([] {
    PaneWindow w;
    w.resizeTo({kArea.w + 40, kArea.h + 30});
    EXPECT_FALSE(w.pane->lVbarVis || w.pane->lHbarVis || w.pane->lSqVis);
    // The origin is at the bottom, so the canvas must rise by the 30 pixels gained to stay at the
    // top: 30 + 200 = 230.
    EXPECT_EQ(w.pane->oCanvas->currentPos(), (Point{0, 30}));
  });
}

TEST(ScrollPane, FollowsTheWindowsResize) {
  RunScenario([] {
    PaneWindow w;
    Size outer = w.dlg->currentSize();
    w.dlg->setSize({outer.w - 50, outer.h});
    // The new window size reaches the pane through events, so the test handles them until the bar
    // shows. Checking the pane's size at once could still find the old one.
    ASSERT_TRUE(PumpUntil([&] { return w.pane->lHbarVis; }));
    EXPECT_EQ(w.pane->currentSize(), (Size{kArea.w - 50, kArea.h}));
  });
}

}  // namespace
