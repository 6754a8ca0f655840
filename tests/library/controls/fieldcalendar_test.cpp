// An entry field's calendar pop-up on real windows, offscreen: opening on a
// date, closing, closing itself when the focus leaves it, and the
// data-entry window's timer restarted by the calendar's keys.

#include "library/controls/fieldcalendar.h"

#include <gtest/gtest.h>

#include "runtime/core/array.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Date;
using rt::Value;

Date Ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

// Two fields on a window; the first has a calendar pop-up below it.
struct Fields {
  rt::GuiDialogPtr dialog;
  std::shared_ptr<kpcGetUtil> dated, other;

  // The window is initialised before the body runs, because both fields take its drawing area as
  // their parent.
  explicit Fields(rt::GuiDialogPtr window = rt::gui::testing::MakeDialog({400, 300}))
      : dialog(std::move(window)) {
    auto field = [&](int y) {
      auto f = std::make_shared<kpcGetUtil>(Value(dialog->drawingArea), Value(), rt::gui::Point{10, y},
                                            rt::gui::Size{120, 20});
      EXPECT_TRUE(f->create());
      return f;
    };
    dated = field(240);
    other = field(10);
    // Elements 1 and 2 are the row and column that place the pop-up, and element 5 is the start
    // date that openCal falls back on when it is given true. The calendar is read through cal()
    // only after openCal.
    dated->aCalParams = rt::NewArray({3, 2, Value(dialog->drawingArea), Value(), Ymd(2026, 8, 14), Value(),
                                      Value(), "sky", Value(), true, false, Value(), Value()});
  }
  // Runs on an early return from a failed ASSERT too, so the window does not outlive its test.
  ~Fields() { dialog->destroy(); }

  kpcCalendarPtr cal() const { return dated->oCal.as<kpcCalendar>(); }
  // The new focus shows only once events are pumped, so this waits until the window reports it. A
  // failed wait ends this helper, not the test that called it.
  void focus(const std::shared_ptr<rt::gui::Window>& w) {
    rt::SetAppFocus(Value(w));
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return w->hasInputFocus(); }));
  }
};

TEST(FieldCalendar, OpensOnTheDateItIsGivenAndClosesOnRequest) {
  rt::gui::testing::RunScenario([] {
    Fields f;
    f.focus(f.dated);
    // A date differing in day, month and year from the start date in aCalParams, so the checks
    // below can tell which one was used.
    openCal(*f.dated, Ymd(2025, 2, 27));
    ASSERT_TRUE(f.dated->lCal);
    EXPECT_TRUE(f.dated->lListVisible);
    EXPECT_TRUE(f.cal()->isVisible()) << "made hidden, shown on opening";
    EXPECT_EQ(f.cal()->currentPos(), (rt::gui::Point{10, f.dialog->drawingArea->currentSize().h - 40 - 151}))
        << "row 3, column 2, with a border";
    EXPECT_EQ(f.cal()->dDate, Ymd(2025, 2, 27));
    EXPECT_EQ(f.cal()->oMo->editBuffer(), Value("February"));
    EXPECT_EQ(f.cal()->oMo->cargo, Value(2));
    EXPECT_EQ(f.cal()->oYr->editBuffer(), Value(2025));
    EXPECT_TRUE(rt::gui::testing::PumpUntil([&] { return f.cal()->hasInputFocus(); }));

    // Closing hides the calendar but keeps the object, which is why cal() can still be asked about
    // it afterwards.
    closecal(*f.dated);
    EXPECT_FALSE(f.dated->lListVisible);
    EXPECT_FALSE(f.cal()->isVisible());
    closecal(*f.dated);  // not showing: nothing changes
    EXPECT_FALSE(f.dated->lListVisible);

    openCal(*f.dated, true);
    EXPECT_EQ(f.cal()->dDate, Ymd(2026, 8, 14)) << "true: the calendar's start date";
    // Moves the selection from the 14th to the 15th, so that the next opening without a date can
    // be told from one that goes back to the start date.
    f.cal()->basekeys(rt::gui::key::kRight);
    closecal(*f.dated);
    openCal(*f.dated);
    EXPECT_EQ(f.cal()->dDate, Ymd(2026, 8, 15)) << "NIL: as it was";
    const Value selected = f.cal()->aHiLiteClr.array()->get(2);
    // 1 August 2026 is a Saturday and sits at index 6, so day d is at d + 5 and the 15th at index
    // 20.
    EXPECT_EQ(f.cal()->aDays[15 + 5]->presParam(rt::gui::pp::kBackground), selected)
        << "with its day selected again";
    // Closing through closecal does not count as the pop-up closing itself.
    EXPECT_FALSE(f.dated->lAutoClosed);
  });
}

TEST(FieldCalendar, ClosesItselfWhenTheFocusLeavesEveryPart) {
  rt::gui::testing::RunScenario([] {
    Fields f;
    openCal(*f.dated, Ymd(2026, 8, 14));
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return f.cal()->hasInputFocus(); }));
    for (const std::shared_ptr<rt::gui::Window>& part :
         std::vector<std::shared_ptr<rt::gui::Window>>{f.cal()->oMo, f.cal()->oBtn1}) {
      f.focus(part);
      f.focus(f.cal());
      // Lets a close still waiting in the queue happen now; without this the visibility check
      // could pass too early.
      rt::gui::testing::PumpPending();
      EXPECT_TRUE(f.dated->lListVisible) << part->className() << " is part of the pop-up";
    }
    EXPECT_FALSE(f.dated->lAutoClosed);
    f.focus(f.other);
    // The pop-up closes while events are handled after the focus change, hence the wait.
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return !f.dated->lListVisible; }));
    EXPECT_TRUE(f.dated->lAutoClosed);
    EXPECT_FALSE(f.cal()->isVisible());
  });
}

// A field that counts the activity its parts report.
class CountingField : public kpcGetUtil {
 public:
  using kpcGetUtil::kpcGetUtil;
  int activity = 0;
  // Replaces the base class's reaction, so a call leaves no trace but the count.
  void noteActivity() override { ++activity; }
};

TEST(FieldCalendar, KeysOnTheCalendarCountAsTheFieldsActivity) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog({400, 300});
    auto field = std::make_shared<CountingField>(Value(dialog->drawingArea), Value(), rt::gui::Point{10, 240},
                                                 rt::gui::Size{120, 20});
    ASSERT_TRUE(field->create());
    field->aCalParams = rt::NewArray({3, 2, Value(dialog->drawingArea), Value(), Ymd(2026, 8, 14), Value(),
                                      Value(), "sky", Value(), true, false, Value(), Value()});
    openCal(*field, Ymd(2026, 8, 14));
    field->oCal.as<kpcCalendar>()->basekeys(rt::gui::key::kDown);
    // Activity reported by openCal would be counted as well, so 1 also shows that opening reports
    // none.
    EXPECT_EQ(field->activity, 1);
    dialog->destroy();
  });
}

}  // namespace
