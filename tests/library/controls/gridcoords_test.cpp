// The text grid against the runtime's pixels, from the worked examples, and
// the conversion on a real window.

#include "library/controls/gridcoords.h"

#include <gtest/gtest.h>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

// A column is 10 pixels wide and a row 20 high, both counted from 1, while pixel y runs up from
// the parent's bottom. Row 3, column 5, one row high gives x = (5 - 1) * 10 = 40 and y = 400 - (3
// - 1 + 1) * 20 = 340.
TEST(GridCoords, GridToPixels) {
  struct Case {
    double row, col, rowHt, colWd;
    PixelRect pixels;
  };
  const Case cases[] = {
      {3, 5, 1, 12, {40, 340, 120, 20}},
      {1, 1, 0.1, 8, {0, 398, 80, 2}},  // a 2-pixel strip along the top of row 1
      {20, 1, 1, 1, {0, 0, 10, 20}},    // the bottom row of a 400-pixel parent
      {1.35, 1.3, 2, 0, {3, 353, 0, 40}},
  };
  for (const Case& c : cases) {
    PixelRect p = kpRc2px(c.row, c.col, c.rowHt, c.colWd, 400);
    EXPECT_NEAR(p.x, c.pixels.x, 1e-9) << c.row << "," << c.col;
    EXPECT_NEAR(p.y, c.pixels.y, 1e-9) << c.row << "," << c.col;
    EXPECT_NEAR(p.width, c.pixels.width, 1e-9);
    EXPECT_NEAR(p.height, c.pixels.height, 1e-9);
  }
}

TEST(GridCoords, PixelsToGrid) {
  struct Case {
    const char* mode;
    // Height stands before width here, in the order kpPx2rc takes them.
    double x, y, ht, wd;
    GridRect grid;
  };
  // The first two cases name the same rectangle: a top edge 40 pixels down is a bottom edge at 400
  // - 40 - 20 = 340, and both give row 40 / 20 + 1 = 3.
  const Case cases[] = {
      {"px", 40, 40, 20, 120, {3, 5, 1, 12}},
      {"llpx", 40, 340, 20, 120, {3, 5, 1, 12}},
      {"px", 35, 30, 20, 100, {2.5, 4.5, 1, 10}},
      {"xpx", 3, 0, 20, 10, {1, 1.3, 1, 1}},  // any pixel mode but "llpx" measures from the top
  };
  for (const Case& c : cases) {
    GridRect g = kpPx2rc(c.mode, 400, c.x, c.y, c.ht, c.wd);
    EXPECT_NEAR(g.row, c.grid.row, 1e-9) << c.mode << " " << c.y;
    EXPECT_NEAR(g.col, c.grid.col, 1e-9) << c.mode << " " << c.x;
    EXPECT_NEAR(g.rowHt, c.grid.rowHt, 1e-9);
    EXPECT_NEAR(g.colWd, c.grid.colWd, 1e-9);
  }
}

TEST(GridCoords, RoundTripsKeepThePixels) {
  // 77 from the bottom puts the top edge at 400 - 77 - 20 = 303, which is row 16.15. The fraction
  // has to survive for the way back to reach 77 again.
  GridRect g = kpPx2rc("llpx", 400, 3, 77, 20, 10);
  PixelRect p = kpRc2px(g.row, g.col, g.rowHt, g.colWd, 400);
  EXPECT_NEAR(p.x, 3, 1e-9);
  EXPECT_NEAR(p.y, 77, 1e-9);
  g = kpPx2rc("px", 400, 3, 77, 20, 10);
  p = kpRc2px(g.row, g.col, g.rowHt, g.colWd, 400);
  EXPECT_NEAR(p.y, 400 - 77 - 20, 1e-9) << "the top edge 77 pixels below the parent's top";
}

TEST(GridCoords, PixelModes) {
  EXPECT_TRUE(IsPixelMode("px"));
  EXPECT_TRUE(IsPixelMode("llpx"));
  EXPECT_FALSE(IsPixelMode("pixel"));
  EXPECT_FALSE(IsPixelMode("rc"));
}

// The columns granted per character shrink as the field grows: 5.76 for 6 characters is 0.96 each,
// 17 for 20 is 0.85. The step from 40 to 41 characters therefore adds only 0.02 columns. Zero and
// negative widths come back unchanged.
TEST(GridCoords, EntryFieldWidths) {
  const std::pair<double, double> cases[] = {{1, 1.5},   {2, 2.5},    {3, 3.3},   {4, 4},
                                             {0, 0},     {-2, -2},    {6, 5.76},  {8, 7.52},
                                             {12, 10.68}, {20, 17},   {40, 33.6}, {41, 33.62}};
  for (auto [chars, columns] : cases) EXPECT_NEAR(kpCalcWd(chars), columns, 1e-9) << chars;
}

TEST(GridCoords, ConversionReadsTheParentsCurrentHeight) {
  rt::gui::testing::RunScenario([] {
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), rt::Value(),
                                                  rt::gui::Point{0, 0}, rt::gui::Size{300, 300});
    dialog->border = rt::GuiDialog::kBorderDialog;
    ASSERT_TRUE(dialog->create());
    const rt::gui::Window& area = *dialog->drawingArea;
    // The expected positions are built from the height the drawing area really has after creation,
    // not from the 300 asked for the dialog.
    const int height = area.currentSize().h;
    ASSERT_GT(height, 200);
    PixelRect p = kpRc2px(3, 5, 1, 12, area);
    // Row 3, one row high, ends three rows below the top, hence height - 60.
    EXPECT_EQ(p.pos(), (rt::gui::Point{40, height - 60}));
    EXPECT_EQ(p.size(), (rt::gui::Size{120, 20}));
    GridRect g = kpPx2rc("llpx", area, 40, height - 60, 20, 120);
    EXPECT_NEAR(g.row, 3, 1e-9);
    dialog->destroy();
  });
}

}  // namespace
