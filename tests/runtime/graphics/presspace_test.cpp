/*
 * Checks how a GuiPresSpace turns drawing calls in page units of 0.1 mm into pixels, into a list
 * of operations shown by a window, or into a recorded segment. A test creates the space on a
 * bitmap, on a fake window or on no device, sets attributes and draws; it then reads the image,
 * the window's last list or the values returned. The space must be created before it is used, and
 * a view port is set after create or configure, as both choose one of their own. The last tests
 * cover the colour numbers, whose system table is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>

#include "runtime/core/array.h"
#include "runtime/graphics/bitmapdevice_qt.h"
#include "runtime/graphics/colornumber.h"
#include "runtime/graphics/guifont.h"
#include "runtime/graphics/guipresspace.h"
#include "tests/runtime/graphics/guiapp.h"

namespace rt {
namespace {

// A window as the window runtime implements one: it keeps what it is shown.
class FakeWindow : public gfx::Device {
 public:
  gfx::DeviceKind kind() const override { return gfx::DeviceKind::Window; }
  int widthPixels() const override { return 400; }
  int heightPixels() const override { return 300; }
  double dpiX() const override { return 96; }
  double dpiY() const override { return 96; }
  // Receives the complete list on each call, not just the new operation. Holding the shared
  // pointer keeps that list alive, so a test can compare it with later ones.
  void present(std::shared_ptr<const gfx::DisplayList> list, const gfx::ViewPort& viewPort) override {
    shown = std::move(list);
    shownViewPort = viewPort;
    ++presents;
  }
  std::shared_ptr<const gfx::DisplayList> shown;
  gfx::ViewPort shownViewPort;
  int presents = 0;
};

Value Arr(std::initializer_list<Value> values) { return Value(NewArray(values)); }

std::vector<double> Numbers(const Value& array) {
  std::vector<double> out;
  // Nil elements become NaN, which equals nothing, itself included. A comparison with expected
  // numbers thus fails if an attribute comes back unset.
  for (const Value& v : array.array()->items) out.push_back(v.isNumber() ? v.num() : NAN);
  return out;
}

// Bounding box of the non-white pixels, in image rows (top first).
QRect InkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Only pixels darker than half lightness count, so pale smoothed edges do not enlarge the
      // box.
      if (image.pixelColor(x, y).lightness() < 128) bounds |= QRect(x, y, 1, 1);
    }
  }
  return bounds;
}

class PresSpaceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::EnsureGuiApp(); }
};

TEST_F(PresSpaceTest, AttributeSetsReturnTheCompletePreviousArrayAndKeepNilElements) {
  GuiPresSpace ps;
  ps.create(nullptr, 2100, 2970);
  // A set returns the values from before the call, here the defaults. The nil third element leaves
  // the 1 in place, as the next result shows.
  Value previous = ps.setAttrLine(Arr({Value(16777216), Value(7), Value(), Value(2)}));
  EXPECT_EQ(Numbers(previous), (std::vector<double>{-1, 13, 1, 0}));
  // An array may also be shorter than the attribute list: elements left off are kept just like nil
  // ones.
  previous = ps.setAttrLine(Arr({Value(), Value(13)}));
  EXPECT_EQ(Numbers(previous), (std::vector<double>{16777216, 7, 1, 2}));
  // Setting the previous array back restores it completely.
  ps.setAttrLine(previous);
  // Nil in place of the array changes nothing and so serves to read the current values.
  EXPECT_EQ(Numbers(ps.setAttrLine(Value())), (std::vector<double>{16777216, 7, 1, 2}));

  previous = ps.setAttrArea(Arr({Value(33554431), Value(), Value(), Value(), Value(65536)}));
  EXPECT_EQ(Numbers(previous), (std::vector<double>{-1, -2, 13, 0, 0}));

  // The colour pair touches string, line and area colours alike.
  EXPECT_EQ(Numbers(ps.setColor(Value(25165824))), (std::vector<double>{-1, -2}));
  EXPECT_EQ(ps.setAttrLine(Value()).array()->get(1).num(), 25165824);
  EXPECT_EQ(ps.setAttrArea(Value()).array()->get(1).num(), 25165824);
  // Either colour can be set alone: nil keeps the first while the second changes. The result is
  // still the pair from before the call, so -47 appears only in the next one.
  EXPECT_EQ(Numbers(ps.setColor(Value(), Value(-47))), (std::vector<double>{25165824, -2}));
  EXPECT_EQ(Numbers(ps.setColor(Value())), (std::vector<double>{25165824, -47}));
}

TEST_F(PresSpaceTest, StringAttributesKeepTheirOwnCopyOfTheDirection) {
  GuiPresSpace ps;
  ps.create(nullptr, 2100, 2970);
  const ArrayPtr direction = NewArray({Value(0), Value(50)});
  const Value previous = ps.setAttrString(Arr({Value(), Value(), Value(), Value(), Value(direction)}));
  EXPECT_EQ(Numbers(previous.array()->get(5)), (std::vector<double>{1, 0}));
  direction->at(1) = Value(50);  // the caller reuses its array
  // Putting the old attributes back returns those in force until now. The direction among them
  // must read {0, 50} as it was set, whatever the caller did to its array since.
  const Value now = ps.setAttrString(previous);
  EXPECT_EQ(Numbers(now.array()->get(5)), (std::vector<double>{0, 50}));
}

TEST_F(PresSpaceTest, TextBoxCornersFollowTheBaselineDirection) {
  GuiPresSpace ps;
  ps.create(nullptr, 2100, 2970);
  auto font = std::make_shared<GuiFont>();
  font->create("12.Courier New");
  ps.setFont(font);
  // Courier New advances 0.6 em for each character: 4 * 0.6 * 12 points, at 254 / 72 units a
  // point, is 101.6 units.
  const double width = 4 * 0.6 * 12 * 254 / 72;  // four fixed-pitch characters
  auto corners = [&] {
    std::vector<std::vector<double>> out;
    const Value box = ps.queryTextBox("ABCD");
    for (const Value& corner : box.array()->items) out.push_back(Numbers(corner));
    return out;
  };
  auto box = corners();  // LT, LB, RT, RB
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[0][0], 0);
  // Corners are relative to the start of the baseline with y upwards, so the top lies above zero
  // and the descent below it.
  EXPECT_GT(box[0][1], 0);
  EXPECT_LT(box[1][1], 0);
  EXPECT_NEAR(box[2][0] - box[0][0], width, 0.5);
  EXPECT_EQ(box[2][1], box[0][1]);
  EXPECT_EQ(box[3][1], box[1][1]);

  // Up the page: the text runs along y, its ascent towards -x.
  ps.setAttrString(Arr({Value(), Value(), Value(), Value(), Arr({Value(0), Value(50)})}));
  box = corners();
  EXPECT_NEAR(box[2][1] - box[0][1], width, 0.5);
  EXPECT_LT(box[0][0], 0);
  EXPECT_NEAR(box[2][0], box[0][0], 1e-9);
}

TEST_F(PresSpaceTest, PageOriginIsLowerLeftWithYUpOnABitmap) {
  auto device = std::make_shared<gfx::BitmapDevice>(100, 200);
  GuiPresSpace ps;
  ps.create(device, 1000, 2000);
  ps.setViewPort({0, 0, 100, 200});  // 10 units a pixel
  ps.box(0, 0, 300, 500, 1);         // lower-left 30 x 50 pixels
  // The box is 500 / 10 = 50 pixels high and stands on the bottom edge, so in image rows, counted
  // from the top, it starts at 200 - 50 = 150.
  const QRect ink = InkBounds(device->image());
  EXPECT_EQ(ink, QRect(0, 150, 30, 50));
}

TEST_F(PresSpaceTest, SegmentsReplayProportionallyUnderTwoViewPorts) {
  auto device = std::make_shared<gfx::BitmapDevice>(400, 400);
  GuiPresSpace ps;
  ps.create(device, 1000, 1000);
  const int id = ps.segOpen();
  ps.box(100, 200, 300, 600, 1);
  ps.line(500, 100, 900, 100);
  ps.segClose();
  EXPECT_TRUE(InkBounds(device->image()).isEmpty()) << "recording draws nothing";

  auto bounds = [&](const gfx::ViewPort& vp) {
    auto target = std::make_shared<gfx::BitmapDevice>(400, 400);
    // The view port must follow configure(), which resets it to the natural size of the page on
    // the new device. Each call draws on a fresh bitmap, so the two replays do not mix.
    ps.configure(target);
    ps.setViewPort(vp);
    EXPECT_TRUE(ps.segDraw(id));
    return InkBounds(target->image());
  };
  const QRect small = bounds({0, 0, 100, 100});
  const QRect large = bounds({0, 0, 300, 300});
  // Box from x 10..30 and y 20..60 at 1:10, line at y 10 from x 50 to 90.
  EXPECT_NEAR(small.left(), 10, 1);
  EXPECT_NEAR(small.right() + 1, 90, 1);
  // At 300 pixels for 1000 units, the box starts at 100 * 0.3 = 30, the line ends at 900 * 0.3 =
  // 270 and the box top is 600 * 0.3 = 180 above the bottom.
  EXPECT_NEAR(large.left(), 30, 1);
  EXPECT_NEAR(large.right() + 1, 270, 1);
  EXPECT_NEAR(400 - small.top(), 60, 1);
  EXPECT_NEAR(400 - large.top(), 180, 1);
  // The line at y 100 is one pixel thin and may fall on either side of height 10, hence the wider
  // tolerance.
  EXPECT_NEAR(400 - (small.bottom() + 1), 9.5, 1.5);
  EXPECT_NEAR(400 - (large.bottom() + 1), 29.5, 1.5);
  EXPECT_FALSE(ps.segDraw(id + 1));
}

TEST_F(PresSpaceTest, SegmentsAreFreedWithTheSpaceAndAnOpenOneCannotBeDrawn) {
  GuiPresSpace ps;
  ps.create(nullptr, 100, 100);
  const int first = ps.segOpen();
  EXPECT_FALSE(ps.segDraw(first));
  ps.box(0, 0, 10, 10);
  const int second = ps.segOpen();  // closes the first
  EXPECT_EQ(second, first + 1);
  ps.segClose();
  ps.segClose();  // nothing open: no effect
  // The box is the only operation: neither the refused segDraw nor the opening of the second
  // segment left anything in the first.
  EXPECT_EQ(ps.segment(first)->ops().size(), 1u);
  EXPECT_TRUE(ps.segment(second)->empty());
  ps.destroy();
  EXPECT_EQ(ps.segment(first), nullptr);
}

TEST_F(PresSpaceTest, XorLinesDrawnTwiceLeaveTheBitmapAsItWas) {
  auto device = std::make_shared<gfx::BitmapDevice>(100, 100);
  GuiPresSpace ps;
  ps.create(device, 1000, 1000);
  ps.setViewPort({0, 0, 100, 100});
  ps.box(0, 0, 1000, 500, 1);  // lower half black
  // The line below crosses the black half and the white half, so both must be inverted and brought
  // back.
  const QImage before = device->image();
  ps.setAttrLine(Arr({Value(3), Value(7), Value(), Value(0)}));
  ps.line(500, 0, 500, 1000);
  // Proves that the first line shows at all; otherwise the comparison after the second would pass
  // with nothing drawn.
  EXPECT_NE(device->image(), before);
  ps.line(500, 0, 500, 1000);
  EXPECT_EQ(device->image(), before);
}

TEST_F(PresSpaceTest, PatternsAreDrawnInTheFillColourOverTheBackgroundColour) {
  auto device = std::make_shared<gfx::BitmapDevice>(100, 100);
  GuiPresSpace ps;
  ps.create(device, 1000, 1000);
  ps.setViewPort({0, 0, 100, 100});
  // An RGB colour number is 16777216 + red + 256 * green + 65536 * blue.
  const Value red(16777216 + 255);
  const Value blue(16777216 + 255 * 65536);
  ps.setAttrArea(Arr({blue, red, Value(), Value(), Value(131072 + 4)}));  // cross hatch
  ps.box(0, 0, 1000, 1000, 1);
  // The hollow pattern must leave the hatch below untouched, even though the box is drawn over the
  // whole page.
  ps.setAttrArea(Arr({Value(), Value(), Value(), Value(), Value(65536)}));  // hollow
  ps.box(0, 0, 1000, 1000, 1);
  int reds = 0;
  int blues = 0;
  const QImage image = device->image();
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      const QColor c = image.pixelColor(x, y);
      reds += c == QColor(255, 0, 0);
      blues += c == QColor(0, 0, 255);
    }
  }
  EXPECT_GT(reds, 2000);
  EXPECT_GT(blues, 500);
  // Each pixel is purely one colour or the other, so there is no blending, no outline and no gap
  // showing the white bitmap.
  EXPECT_EQ(reds + blues, 100 * 100);
}

TEST_F(PresSpaceTest, WindowsAreShownEveryChangeAndNeverSeeAListChangeAfterwards) {
  auto window = std::make_shared<FakeWindow>();
  GuiPresSpace ps;
  ps.create(window, 2100, 2970);
  EXPECT_EQ(ps.mode(), 1);
  ps.line(0, 0, 100, 100);
  ASSERT_EQ(window->presents, 1);
  // Keeps the first list across the next drawing call. It must still hold one operation
  // afterwards, which means that the space may not append to a list it has already handed out.
  const auto firstShown = window->shown;
  ps.stringAt(10, 10, "Page 1");
  EXPECT_EQ(firstShown->ops().size(), 1u);
  EXPECT_EQ(window->shown->ops().size(), 2u);
  // Clearing the whole page drops what it covers.
  ps.box(0, 0, 2100, 2970, 1);
  EXPECT_EQ(window->shown->ops().size(), 1u);
  ps.setViewPort({0, 0, 200, 300});
  EXPECT_EQ(window->shownViewPort, (gfx::ViewPort{0, 0, 200, 300}));
}

TEST_F(PresSpaceTest, ViewPortDefaultsToThePageAtNaturalSizeAndModeFollowsTheDevice) {
  // At 25.4 dots an inch a pixel is 10 units, so the page of 2100 x 2970 units measures 210 x 297
  // pixels.
  auto device = std::make_shared<gfx::BitmapDevice>(10, 10, 25.4);  // a pixel a millimetre
  GuiPresSpace ps;
  EXPECT_FALSE(ps.create(device, 100, 100, 1));  // only 0.1 mm units
  ASSERT_TRUE(ps.create(device, 2100, 2970));
  EXPECT_EQ(ps.viewPort(), (gfx::ViewPort{0, 0, 210, 297}));
  EXPECT_EQ(ps.mode(), 0);
  const gfx::ViewPort previous = ps.setViewPort({1, 2, 3, 4});
  EXPECT_EQ(previous, (gfx::ViewPort{0, 0, 210, 297}));
  ps.configure(std::make_shared<FakeWindow>());
  EXPECT_EQ(ps.mode(), 1);
  EXPECT_EQ(ps.pageWidth(), 2100);
  // Changing the device keeps the page but drops the view port {1, 2, 3, 4} for the natural size
  // at 96 dots an inch: 2100 * 96 / 254, about 793.7 pixels.
  EXPECT_NEAR(ps.viewPort().x2, 2100 * 96 / 254.0, 1e-9);
}

TEST_F(PresSpaceTest, LineToStartsWhereTheLastLineOrTextEnded) {
  auto window = std::make_shared<FakeWindow>();
  GuiPresSpace ps;
  ps.create(window, 2100, 2970);
  auto font = std::make_shared<GuiFont>();
  font->create("10.Courier New");
  ps.setFont(font);
  ps.line(10, 20, 30, 40);
  ps.lineTo(50, 60);
  ps.stringAt(100, 200, "ABC");  // three fixed-pitch characters
  ps.lineTo(0, 0);
  ps.setAttrString(Arr({Value(), Value(), Value(), Value(), Arr({Value(0), Value(1)})}));
  ps.stringAt(100, 200, "ABC");
  ps.lineTo(0, 0);
  // Refers into the list held by the window, so nothing more may be drawn while `ops` is in use:
  // the next present could release it. Operations 1, 3 and 5 are the three lineTo calls.
  const auto& ops = window->shown->ops();
  ASSERT_EQ(ops.size(), 6u);
  // Three characters of 0.6 em at 10 points are 63.5 units wide, so the line after the level text
  // starts at x 163.5 and the one after the upward text at y 263.5.
  const double width = 3 * 0.6 * 10 * 254 / 72;
  const auto& afterLine = std::get<gfx::LineOp>(ops[1]);
  EXPECT_EQ(afterLine.x1, 30);
  EXPECT_EQ(afterLine.y1, 40);
  const auto& afterText = std::get<gfx::LineOp>(ops[3]);
  EXPECT_NEAR(afterText.x1, 100 + width, 0.5);
  EXPECT_EQ(afterText.y1, 200);
  const auto& afterUpText = std::get<gfx::LineOp>(ops[5]);
  EXPECT_NEAR(afterUpText.x1, 100, 1e-9);
  EXPECT_NEAR(afterUpText.y1, 200 + width, 0.5);
}

TEST(ColorNumber, RgbPaletteAndSystemColours) {
  // The number holds red in its lowest byte, while Rgb holds blue there, so the order is swapped:
  // 16777344 is 16777216 + 128, a red of 128, and becomes 0xff800000. Numbers without the 16777216
  // are palette entries, such as -2 for white.
  const struct {
    long long number;
    gfx::Rgb rgb;
  } cases[] = {
      {16777216, 0xff000000}, {33554431, 0xffffffff}, {25165824, 0xff000080}, {16777344, 0xff800000},
      {29937876, 0xffd4d0c8}, {-1, 0xff000000},       {-2, 0xffffffff},       {9, 0xff000080},
  };
  for (const auto& c : cases) EXPECT_EQ(gfx::RgbFromColorNumber(c.number), c.rgb) << c.number;
}

TEST(ColorNumber, SystemColoursComeFromTheInstalledTable) {
  gfx::SetSystemColorTable([](long long number) -> gfx::Rgb { return number == -47 ? 0xff123456 : 0xff000000; });
  EXPECT_EQ(gfx::RgbFromColorNumber(-47), 0xff123456u);
  EXPECT_EQ(gfx::RgbFromColorNumber(16777216 + 255), 0xffff0000u);  // RGB never asks the table
  // The table outlives the test, so it is taken out again; without one, -47 falls back to white.
  gfx::SetSystemColorTable(nullptr);
  EXPECT_EQ(gfx::RgbFromColorNumber(-47), 0xffffffffu);
}

}  // namespace
}  // namespace rt
