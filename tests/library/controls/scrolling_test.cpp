// Scroll bars fitted to a parent's edges or placed on the grid, and the
// scroll area: its bars, its stepping, and how it keeps its canvas in place.

#include <gtest/gtest.h>

#include "library/controls/librarydefaults.h"
#include "library/controls/scrollarea.h"
#include "library/controls/scrollbars.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::gui::Point;
using rt::gui::Size;

// Runs `body` with a parent of exactly `size` pixels on a dialog.
void OnParent(Size size, const std::function<void(const rt::Value&)>& body) {
  // A failed ASSERT returns from this lambda alone, so the body never runs with a dialog or parent
  // that could not be created.
  rt::gui::testing::RunScenario([&] {
    // The dialog is larger than the parent by 40 by 60 pixels; the tests measure against the
    // parent's own size, not the dialog's.
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(), Point{20, 20},
                                                  Size{size.w + 40, size.h + 60});
    dialog->border = rt::GuiDialog::kBorderDialog;
    ASSERT_TRUE(dialog->create());
    auto parent = std::make_shared<rt::GuiStatic>(rt::Value(dialog->drawingArea), rt::Value(),
                                                  Point{0, 0}, size);
    ASSERT_TRUE(parent->create());
    body(rt::Value(parent));
    dialog->destroy();
  });
}

rt::Value Range(int low, int high) { return rt::NewArray({low, high}); }

// The range a bar holds, as {min, max}.
rt::gui::Point RangeOf(const ScrollBarPtr& bar) {
  // setRange answers the range held before the call, so a throwaway range is set to read the real
  // one, and the next line puts that back.
  const rt::Value range = bar->setRange(Range(0, 0));
  bar->setRange(range);
  return rt::gui::ToPoint(range);
}

// Positions count from the bottom-left corner, y growing upwards. A 16 pixel bar on a 400 pixel
// wide parent therefore starts at x 384, and a horizontal one lies at y 0. With `both` set, each
// bar gives up the 16 pixel corner: the vertical one starts at y 16 and is 284 high, the
// horizontal one is 384 wide.
TEST(ScrollBars, FittedToTheParentsEdges) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    struct Case {
      const char* type;
      bool both;
      Point pos;
      Size size;
      int barType;
    };
    const Case cases[] = {
        {"v", false, {384, 0}, {16, 300}, rt::GuiScrollBar::kVertical},
        {"Vertical", true, {384, 16}, {16, 284}, rt::GuiScrollBar::kVertical},
        {"h", true, {0, 0}, {384, 16}, rt::GuiScrollBar::kHorizontal},
        {"horizontal", false, {0, 0}, {400, 16}, rt::GuiScrollBar::kHorizontal},
    };
    for (const Case& c : cases) {
      auto bar = kpScrBar(c.type, parent, c.both);
      EXPECT_EQ(bar->currentPos(), c.pos) << c.type;
      EXPECT_EQ(bar->currentSize(), c.size) << c.type;
      EXPECT_EQ(bar->type, c.barType) << c.type;
      EXPECT_TRUE(bar->autoTrack);
      // 300 pixels at 20 a row make 15 rows. The horizontal bars start with this range too.
      EXPECT_EQ(RangeOf(bar), (Point{0, 15})) << "the parent's height in rows";
    }
    // An empty range counts as none given, so the default of 0 to 15 stands.
    EXPECT_EQ(RangeOf(kpScrBar("v", parent, {}, rt::NewArray())), (Point{0, 15}));
    EXPECT_EQ(RangeOf(kpScrBar("v", parent, {}, Range(5, 50))), (Point{5, 50}));
  });
}

// A cell is 10 pixels wide and 20 high, counted from 1 at the top left. Column 3 starts at (3 - 1)
// * 10 = 20, and the bottom of row 2 is at 300 - 2 * 20 = 260.
TEST(ScrollBars, PlacedOnTheGrid) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    auto bar = kpScrBttn(2, 3, "", 1, 20, Range(0, 9), parent);
    EXPECT_EQ(bar->type, rt::GuiScrollBar::kHorizontal);
    EXPECT_EQ(bar->currentPos(), (Point{20, 260}));
    EXPECT_EQ(bar->currentSize(), (Size{200, 20}));
    EXPECT_EQ(bar->setScrollBoxSize(1), 40) << "the grid bar's box is 40 by default";
  });
}

TEST(ScrollArea, BarsOnlyWhereTheCanvasIsLarger) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    struct Case {
      double cnvHt, cnvWd;
      bool vertical, horizontal;
    };
    // The area shows 10 rows by 20 columns. In the second case the vertical bar covers some of the
    // width, yet a canvas of exactly 20 columns still gets no horizontal bar.
    const Case cases[] = {{10, 20, false, false}, {11, 20, true, false}, {10, 25, false, true},
                          {14, 30, true, true}};
    for (const Case& c : cases) {
      auto area = kpScrArea(1, 1, 10, 20, parent, c.cnvHt, c.cnvWd);
      EXPECT_EQ(bool(area->oVbar), c.vertical) << c.cnvHt << "x" << c.cnvWd;
      EXPECT_EQ(bool(area->oHbar), c.horizontal) << c.cnvHt << "x" << c.cnvWd;
      EXPECT_EQ(bool(area->oSquare), c.vertical && c.horizontal);
      // An 11 row canvas is 220 pixels high in an area of 200, so its bottom lies at -20.
      EXPECT_EQ(area->oCanvas->currentPos(), (Point{0, 200 - int(c.cnvHt * 20)}))
          << "the canvas hangs from the area's top-left corner";
      if (c.vertical && !c.horizontal) {
        EXPECT_EQ(area->oVbar->currentSize(), (Size{16, 200})) << "one bar reaches the full height";
        // The range ends at the rows out of sight: 11 - 10 = 1.
        EXPECT_EQ(RangeOf(area->oVbar), (Point{0, 1}));
      }
      if (c.vertical && c.horizontal) {
        EXPECT_EQ(area->oSquare->currentPos(), (Point{184, 0}));
        EXPECT_EQ(area->oSquare->currentSize(), (Size{16, 16}));
      }
    }
  });
}

// The canvas has 14 rows and 30 columns, so the vertical range is 0 to 4. A step counts in whole
// rows: 2.9 moves by 2, which is 40 pixels up.
TEST(ScrollArea, SteppingMovesTheCanvasWithinTheRange) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    auto area = kpScrArea(1, 1, 10, 20, parent, 14, 30);
    const Point start = area->oCanvas->currentPos();
    area->bump(2.9);
    EXPECT_EQ(area->oVbar->editBuffer(), rt::Value(2));
    EXPECT_EQ(area->oCanvas->currentPos(), (Point{start.x, start.y + 40}));
    area->bump(-2.9);
    EXPECT_EQ(area->oVbar->editBuffer(), rt::Value(0));
    area->bump(100);
    EXPECT_EQ(area->oVbar->editBuffer(), rt::Value(4)) << "held at the end of the range";
    EXPECT_EQ(area->oCanvas->currentPos().y, start.y + 80) << "the canvas's bottom on the area's";
    // Four rows scrolled off make row 5 the first and row 4 + 10 = 14 the last; the rows behind
    // the horizontal bar still count as shown.
    EXPECT_EQ(area->nTopRow, 5);
    EXPECT_EQ(area->nBotRow, 14);
    area->push(3);
    // Scrolling right moves the canvas left, 10 pixels a column.
    EXPECT_EQ(area->oCanvas->currentPos().x, start.x - 30);
    EXPECT_EQ(area->nLftCol, 4);
    EXPECT_EQ(area->nRgtCol, 23);
  });
}

TEST(ScrollArea, ADraggedBarMovesTheCanvasAtTheEndWhenDelayed) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    auto area = kpScrArea(1, 1, 10, 20, parent, 14, 20, {}, {}, {}, {}, {}, {}, true);
    const Point start = area->oCanvas->currentPos();
    // The bar's value is set before the event, as it would stand during a drag; the canvas must
    // follow only on the end-of-scroll event, by 3 * 20 = 60 pixels.
    area->oVbar->setData(3);
    area->oVbar->handleEvent(rt::gui::event::kScroll,
                             rt::NewArray({3, rt::GuiScrollBar::kSliderTrack}), {});
    EXPECT_EQ(area->oCanvas->currentPos(), start) << "still while dragged";
    area->oVbar->handleEvent(rt::gui::event::kScroll,
                             rt::NewArray({3, rt::GuiScrollBar::kEndScroll}), {});
    EXPECT_EQ(area->oCanvas->currentPos().y, start.y + 60);
  });
}

// resizeCV takes changes in pixels. As y counts from the bottom, growing by 40 must also lower the
// canvas by 40 to hold its top still. The new height of 320 is 16 rows, which leaves 16 - 10 = 6
// to scroll.
TEST(ScrollArea, GrowingTheCanvasKeepsItsTopEdge) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    auto area = kpScrArea(1, 1, 10, 20, parent, 14, 20);
    const Point start = area->oCanvas->currentPos();
    area->resizeCV(0, 40);
    EXPECT_EQ(area->oCanvas->currentPos().y, start.y - 40);
    EXPECT_EQ(area->oCanvas->currentSize().h, 320);
    EXPECT_EQ(area->aVRange.array()->get(2), rt::Value(6.0));
    // Taking 200 off leaves 120 pixels, or 6 rows, fewer than the 10 the area shows.
    area->resizeCV({}, -200);
    EXPECT_LE(area->aVRange.array()->get(2).num(), 0) << "a canvas smaller than the area";
  });
}

TEST(ScrollArea, ResizeKeepsThePartsInPlace) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    auto area = kpScrArea(1, 1, 10, 20, parent, 14, 30);
    const Point canvas = area->oCanvas->currentPos();
    // The old size comes first, then the new one: 40 wider and 20 higher. The canvas rises by 20
    // to stay at the top, and the last column and row shown become 240 / 10 = 24 and 220 / 20 =
    // 11.
    area->resize({200, 200}, {240, 220});
    EXPECT_EQ(area->oCanvas->currentPos().y, canvas.y + 20);
    EXPECT_EQ(area->oVbar->currentPos().x, 184 + 40);
    EXPECT_EQ(area->oVbar->currentSize().h, 184 + 20);
    EXPECT_EQ(area->oHbar->currentSize().w, 184 + 40);
    EXPECT_EQ(area->oSquare->currentPos().x, 184 + 40);
    EXPECT_EQ(area->nRgtCol, 24);
    EXPECT_EQ(area->nBotRow, 11);
  });
}

TEST(ScrollArea, KeepsAFocusedFieldInView) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    auto area = kpScrArea(1, 1, 10, 20, parent, 14, 40);
    // The array holds the field's row, first column and last column.
    area->isAbove(rt::NewArray({2, 1, 5}));
    EXPECT_EQ(area->oVbar->editBuffer(), rt::Value(0)) << "held at the start: nothing moves";
    area->isBelow(rt::NewArray({9, 1, 5}));
    // Row 9 gets 3 rows below it, so the last row shown is 12 and the first is 3.
    EXPECT_EQ(area->nTopRow, 3);
    EXPECT_EQ(area->nBotRow, 12);
    area->isVisHz(rt::NewArray({9, 15, 22}));
    EXPECT_EQ(area->nRgtCol, 25) << "the field's last column 3 columns from the right";
    area->isVisHz(rt::NewArray({9, 3, 6}));
    EXPECT_EQ(area->nLftCol, 1);
  });
}

TEST(ScrollArea, GoesWithNothingLeftOver) {
  OnParent({400, 300}, [](const rt::Value& parent) {
    // Weak pointers watch the area and its canvas without keeping them alive.
    std::weak_ptr<kpcScrArea> weak;
    std::weak_ptr<rt::GuiStatic> canvas;
    {
      auto area = kpScrArea(1, 1, 10, 20, parent, 14, 30);
      weak = area;
      canvas = area->oCanvas;
      area->destroy();
      EXPECT_FALSE(area->oVbar);
    }
    // The last local reference went with the block above; pending events are run before checking
    // that nothing else still holds the parts.
    rt::gui::testing::PumpPending();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(canvas.expired());
  });
}

}  // namespace
