// Colour numbers and numeric pictures.

#include <gtest/gtest.h>

#include "library/controls/librarydefaults.h"
#include "library/controls/numpicture.h"
#include "library/controls/resay.h"
#include "runtime/core/array.h"
#include "runtime/core/error.h"
#include "runtime/core/locale.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Value;

TEST(kpRGB, ComponentsAreHeldWithinAByteAndMarkedAsRGB) {
  // The number is 16777216 + red + green * 256 + blue * 65536. The marker keeps black apart from a
  // plain 0, and white gives 16777216 + 16777215 = 33554431.
  EXPECT_EQ(kpRGB(rt::NewArray({0, 0, 0})), Value(16777216));
  EXPECT_EQ(kpRGB(rt::NewArray({255, 255, 255})), Value(33554431));
  Value red = rt::NewArray({300, -5, 0});
  // 300 is held to 255 and -5 to 0, which gives 16777216 + 255.
  EXPECT_EQ(kpRGB(red), Value(16777471));
  EXPECT_EQ(red.array()->get(1), Value(255)) << "the held value goes back into the array";
  EXPECT_EQ(red.array()->get(2), Value(0));
  // An array that is not three numbers gives Nil and raises no error.
  EXPECT_TRUE(kpRGB(rt::NewArray({1, 2})).isNil());
  EXPECT_TRUE(kpRGB("red").isNil());
  EXPECT_TRUE(kpRGB(rt::NewArray({1, "2", 3})).isNil());
}

TEST(kpNumPict, NinesWithTheDecimalSeparatorAndThousandsGroups) {
  // kpDecSep sets the separator for the whole program and returns the former one, which is put
  // back below so that other tests are not affected.
  std::string previous = kpDecSep(".");
  // Taken from the locale, so the expected texts hold wherever the test runs.
  std::string k = rt::LocaleItem(rt::localeitem::kThousandsSeparator);
  struct Case {
    const char* type;
    int length, decimals;
    Value grouped;
    std::string expected;
  };
  // The length counts the decimal separator and the decimals: 8 with 2 decimals leaves five nines
  // in front. Thousands separators come on top of the length, so the grouped form is longer than
  // 8.
  const Case cases[] = {
      {"C", 10, 0, Value(), "9999999999"},
      {"N", 5, 0, Value(), "99999"},
      {"n", 8, 2, false, "99999.99"},
      {"N", 8, 2, true, "99" + k + "999.99"},
      {"N", 5, 0, true, "99" + k + "999"},
      {"N", 3, 0, true, "999"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kpNumPict(rt::NewArray({"F", c.type, c.length, c.decimals}), c.grouped), c.expected)
        << c.type << c.length << "," << c.decimals;
  kpDecSep(",");
  EXPECT_EQ(kpNumPict(rt::NewArray({"F", "N", 8, 2})), "99999,99");
  kpDecSep(previous);
  EXPECT_THROW(kpNumPict(Value("not a row")), rt::UnhandledError);
}

TEST(kpReSay, ChangesTheLookOnlyWhenAskedAndAlwaysTheText) {
  rt::gui::testing::RunScenario([] {
    auto dialog = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), Value(), rt::gui::Point{0, 0},
                                                  rt::gui::Size{300, 100});
    ASSERT_TRUE(dialog->create());
    auto say = std::make_shared<rt::GuiStatic>(Value(dialog->drawingArea), Value(), rt::gui::Point{5, 5},
                                               rt::gui::Size{200, 20});
    say->caption = "old";
    ASSERT_TRUE(say->create());
    kpReSay(Value(say), "new");
    EXPECT_EQ(say->caption, Value("new"));
    // The call without colours left the parameter unset, so the static keeps its default look.
    EXPECT_TRUE(say->presParam(rt::gui::pp::kForeground).isNil());
    kpReSay(Value(say), "newer", rt::NewArray({16777471, 33554431}), "12.Arial");
    EXPECT_EQ(say->caption, Value("newer"));
    EXPECT_EQ(say->presParam(rt::gui::pp::kForeground), Value(16777471));
    EXPECT_EQ(say->presParam(rt::gui::pp::kBackground), Value(33554431));
    EXPECT_EQ(say->presParam(rt::gui::pp::kFont), Value("12.Arial"));
    EXPECT_THROW(kpReSay(Value(dialog), "x"), rt::UnhandledError) << "not a text static";
    dialog->destroy();
  });
}

}  // namespace
