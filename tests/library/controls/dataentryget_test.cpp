// The data-entry field's construction: its place on the grid or in pixels,
// its colour pairs, a numeric field's alignment, a data link that is no
// block, and what destroy lets go.

#include "library/controls/dataentryget.h"

#include <gtest/gtest.h>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "tests/library/controls/linkedvariable.h"
#include "tests/runtime/gui/harness.h"

namespace {

using controlstest::Variable;
using rt::Value;

// The coordinate mode is set before the window is made, and it outlives the window. A test that
// picks another mode must set "rc" again when it ends.
kpcDEwinPtr Window(const char* coords) {
  kpSetCoords(coords);
  auto win = kpDEwin(10, 40, "Fields", rt::AppDesktop(), Value(), Value(), -1);
  EXPECT_TRUE(win->create());
  return win;
}

// The data link refers to the caller's variable, so var has to live as long as the field is used.
DEgetArgs Args(const kpcDEwinPtr& win, Variable& var) {
  DEgetArgs a;
  a.bDataLink = var.block();
  a.oDlg = win;
  a.oParent = Value(win->drawingArea);
  a.nChars = 10;
  return a;
}

TEST(DataEntryGet, PlacedOnTheGridOrInThePixelsOfTheWindowsMode) {
  rt::gui::testing::RunScenario([] {
    Variable name{Value("abc       ")};
    auto grid = Window("rc");
    DEgetArgs a = Args(grid, name);
    a.nRow = 3, a.nCol = 5;
    auto field = kpDEget(a);
    // Positions count y from the bottom edge, so a place on the grid can be turned into pixels
    // only with the height of the drawing area.
    const double height = grid->drawingArea->currentSize().h;
    const PixelRect expected = kpRc2px(3, 5, 1, kpCalcWd(10), height);
    EXPECT_EQ(field->currentPos(), expected.pos());
    EXPECT_EQ(field->currentSize(), expected.size());
    // The third entry is the last column the field covers, both ends counted, hence the - 1.
    EXPECT_EQ(field->aRCC.array()->get(3), Value(5 + kpCalcWd(10) - 1));
    grid->destroy();

    auto pixels = Window("ulpx");
    DEgetArgs p = Args(pixels, name);
    // In this mode nRow is x and nCol is y from the top, as the checks show, while nColWd is a
    // width in pixels.
    p.nRow = 30, p.nCol = 40, p.nColWd = 150;
    auto placed = kpDEget(p);
    EXPECT_EQ(placed->currentPos().x, 30);
    EXPECT_EQ(placed->currentSize(), (rt::gui::Size{150, 20}));
    // Turns y from the bottom back into a distance from the top, by taking off the position and
    // the field's height of 20.
    EXPECT_EQ(pixels->drawingArea->currentSize().h - placed->currentPos().y - 20, 40) << "y from the top";
    pixels->destroy();
    kpSetCoords("rc");
  });
}

TEST(DataEntryGet, ColourPairsTakeTheirDefaults) {
  rt::gui::testing::RunScenario([] {
    Variable name{Value("abc")};
    auto win = Window("rc");
    struct Case {
      Value given;
      long long fg, bg;
    };
    // Without a usable value the pair is 16777216 on -2. A pair with Nil in front keeps its own
    // background, and an array of three is no pair, so both of its colours fall back.
    const Case cases[] = {{Value(), 16777216, -2},
                          {Value(255), 16777216, 255},  // a number: the background alone
                          {Value(rt::NewArray({Value(), 99})), 16777216, 99},
                          {Value(rt::NewArray({1, 2, 3})), 16777216, -2}};
    for (const Case& c : cases) {
      DEgetArgs a = Args(win, name);
      a.aViewClr = c.given;
      // The view pair takes a bare number as its background, but the edit pair does not: 255 is
      // dropped and the default -47 stands.
      a.aEdtClr = Value(255);  // no number form for the edit pair
      auto field = kpDEget(a);
      EXPECT_EQ(field->aViewClr.array()->get(1), Value(c.fg));
      EXPECT_EQ(field->aViewClr.array()->get(2), Value(c.bg));
      EXPECT_EQ(field->aEdtClr.array()->get(2), Value(-47));
      EXPECT_EQ(field->presParam(rt::gui::pp::kDisabledBackground), Value(c.bg)) << "made in view state";
      field->editable = true;
      // Setting the member alone does not recolour the field; configure applies the edit pair.
      field->configure();
      EXPECT_EQ(field->presParam(rt::gui::pp::kBackground), Value(-47));
    }
    win->destroy();
  });
}

TEST(DataEntryGet, NumberIsRightAlignedAndALinkThatIsNoBlockMakesNothing) {
  rt::gui::testing::RunScenario([] {
    Variable amount{Value(rt::Number{12.5, 2})}, name{Value("abc")};
    auto win = Window("rc");
    auto number = kpDEget(Args(win, amount));
    EXPECT_EQ(number->align, rt::GuiSle::kRight);
    EXPECT_EQ(kpDEget(Args(win, name))->align, rt::GuiSle::kLeft);

    DEgetArgs broken = Args(win, name);
    // Construction does not fail on the bad link. The caller gets an object back and has to look
    // at its status to learn that no control was made.
    broken.bDataLink = Value("not a block");
    auto none = kpDEget(broken);
    EXPECT_EQ(none->status(), rt::gui::kNotCreated);
    EXPECT_FALSE(none->hasEngine());
    none->keyboard(Value('x'));  // unusable, and harmless
    win->destroy();
  });
}

TEST(DataEntryGet, TheArrowButtonGoesWithTheFieldAndComesBackOnConfigure) {
  rt::gui::testing::RunScenario([] {
    Variable fruit{Value("          ")};
    auto win = Window("rc");
    DEgetArgs a = Args(win, fruit);
    // A pick list gives the field its arrow button, and the button follows the field's enabled
    // state.
    a.aPicklist = rt::NewArray({"Apple", "Banana"});
    auto field = kpDEget(a);
    auto button = field->oBttn.as<rt::gui::Window>();
    ASSERT_TRUE(button);
    EXPECT_TRUE(field->disable());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(field->enable());
    EXPECT_TRUE(button->isEnabled() && field->isEnabled());

    // The button is destroyed behind the field's back. configure creates the same object again, so
    // the pointer taken above stays good.
    button->destroy();
    field->configure();
    EXPECT_EQ(button->status(), rt::gui::kCreated) << "made again";

    // The tip area ends where the button's strip begins, at width - 16.
    field->cTip = Value("Pick a fruit");
    // The strip is 16 pixels wide: x = width - 17 is the last pixel that belongs to the field, x =
    // width - 16 the first on the button.
    const int width = field->currentSize().w;
    field->motion({width - 17, 5});
    EXPECT_TRUE(field->lHasMse);
    field->motion({width - 16, 5});
    EXPECT_FALSE(field->lHasMse) << "on the button";
    win->destroy();
  });
}

TEST(DataEntryGet, ItsDataEntryWindowCountsWhatItsPartsHandle) {
  rt::gui::testing::RunScenario([] {
    Variable date{Value(rt::Date())};
    auto win = Window("rc");
    // The time limit is set before the activity is noted, so that there is a timer to restart.
    win->nTimeOut = 60;
    auto field = kpDEget(Args(win, date));
    field->noteActivity();  // as a key on its calendar pop-up does
    EXPECT_NE(win->oTimer, nullptr) << "the inactivity timer restarted";
    win->destroy();
  });
}

TEST(DataEntryGet, DestroyLetsGoOfItsBlocksAndNeighbours) {
  rt::gui::testing::RunScenario([] {
    Variable name{Value("abc")};
    auto win = Window("rc");
    DEgetArgs a = Args(win, name);
    a.bValid = rt::NewBlock([](rt::ValueList&) { return Value(true); });
    auto field = kpDEget(a);
    // Links the field into a ring, so that destroy has a neighbour to let go.
    win->kpGetLoop(rt::NewArray({Value(field)}));
    field->destroy();
    // The local pointer keeps the object alive after destroy, so the emptied members show that
    // destroy cleared them itself and did not leave it to the destructor.
    EXPECT_TRUE(field->bValid.isNil());
    EXPECT_TRUE(field->oNext.expired());
    EXPECT_EQ(field->parentDlg(), nullptr);
    win->destroy();
  });
}

}  // namespace
