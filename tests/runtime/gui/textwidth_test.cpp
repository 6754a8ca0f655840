// Text width by compound font name, against what a window draws.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/colors.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/fonts.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;

// Columns from the first to the last one with a dark pixel.
int InkedWidth(const QImage& image) {
  // -1 marks that no dark column has been found, so a blank image gives 0. Light columns between
  // the ends count too: ink in columns 4 and 9 alone gives 9 - 4 + 1 = 6.
  int first = -1, last = -1;
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qGray(image.pixel(x, y)) < 128) {
        if (first < 0) first = x;
        last = x;
        // One dark pixel settles the column, so the rest of it need not be read.
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// Widths are compared with each other, not with fixed pixel counts, as those depend on the fonts
// installed.
TEST(TextWidth, FollowsTheFontAndItsStyle) {
  RunScenario([] {
    EXPECT_EQ(TextWidth("10.Arial", ""), 0);
    EXPECT_GT(TextWidth("10.Arial", "Wide text"), TextWidth("10.Arial", "Wide"));
    EXPECT_GT(TextWidth("20.Arial", "Wide text"), TextWidth("10.Arial", "Wide text"));
    EXPECT_GT(TextWidth("10.Arial Bold", "Wide text"), TextWidth("10.Arial", "Wide text"));
    EXPECT_EQ(TextWidth("10.Courier New", "iiii"), TextWidth("10.Courier New", "WWWW")) << "fixed pitch";
    EXPECT_EQ(TextWidth("", "abc"), TextWidth("10.Tessel Crt", "abc")) << "the default font";
  });
}

TEST(TextWidth, IsTheWidthAWindowDrawsTheTextIn) {
  RunScenario([] {
    auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{400, 120});
    ASSERT_TRUE(dialog->create());
    for (const char* font : {"10.Arial", "12.Courier New", "9.MS Sans Serif Bold"}) {
      std::string text = "Mixed width TEXT 123";
      // At 390 wide the label leaves the text room to spare, so the ink measured is not cut off at
      // its edge.
      auto label = std::make_shared<GuiStatic>(Value(dialog->drawingArea), Value(), Point{0, 20}, Size{390, 40});
      label->caption = text;
      label->setFontCompoundName(font);
      ASSERT_TRUE(label->create());
      // On white, whose grey value is 255, only the text can fall below the limit of 128 that
      // InkedWidth uses.
      label->setColorBG(color::kRgbBit + 0xFFFFFF);
      PumpPending();
      QImage shown = CallOnQt([&] { return label->widget()->grab().toImage(); });
      // Side bearings of the first and last glyph make the ink a little narrower.
      EXPECT_NEAR(InkedWidth(shown), TextWidth(font, text), 3) << font;
      // Each font gets a new label at the same place, so the previous one goes first.
      label->destroy();
    }
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
