#include "runtime/gui/geometry.h"

#include <gtest/gtest.h>

namespace rt::gui {
namespace {

TEST(Geometry, FlipYConvertsBetweenBottomUpAndTopDown) {
  struct Case {
    int y, height, parentHeight, top;
  };
  const Case cases[] = {
      {0, 20, 100, 80},   // on the parent's bottom edge
      {80, 20, 100, 0},   // on its top edge
      {30, 40, 100, 30},  // centred
      {0, 100, 100, 0},   // filling it
      {-10, 20, 100, 90}, // hanging below the bottom
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FlipY(c.y, c.height, c.parentHeight), c.top) << c.y << "," << c.height;
    EXPECT_EQ(FlipY(c.top, c.height, c.parentHeight), c.y) << "the conversion is its own inverse";
  }
}

TEST(Geometry, PixelsRoundFractionsAndIgnoreOtherTypes) {
  EXPECT_EQ(Pixels(Value(12.4)), 12);
  EXPECT_EQ(Pixels(Value(12.5)), 13);
  EXPECT_EQ(Pixels(Value(-0.6)), -1);
  EXPECT_EQ(Pixels(Value("12")), 0);
  EXPECT_EQ(ToPoint(Value(NewArray({10.5, 20}))), (Point{11, 20}));
  EXPECT_EQ(ToSize(Value()), (Size{0, 0}));
}

}  // namespace
}  // namespace rt::gui
