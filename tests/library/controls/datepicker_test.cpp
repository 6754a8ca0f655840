// The modal date picker on real windows, offscreen: a user thread types and
// clicks into the picker while the scenario waits in kpPopCal.

#include <gtest/gtest.h>

#include <QDir>

#include <chrono>
#include <functional>
#include <thread>

#include "library/controls/calendar.h"
#include "library/controls/datepicker.h"
#include "library/controls/librarydefaults.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace {

using rt::Date;
using rt::gui::testing::Type;

Date Ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

// The object of class T that holds the focus, once it does (null when it
// never did).
template <class T>
std::shared_ptr<T> AwaitFocus() {
  // Assigned inside the awaited condition, so the object returned is the very one that met it,
  // without a second look at a focus that may have moved.
  std::shared_ptr<T> holder;
  rt::testing::AwaitTrue([&] { return (holder = rt::GetAppFocus().as<T>()) != nullptr; });
  return holder;
}

// Runs kpPopCal while `user` acts on the picker's calendar from a thread of
// its own, as the person at the screen would; returns the picker's answer.
Date Pick(const PopCalArgs& args, std::function<void(const kpcCalendarPtr&)> user) {
  // The thread has to start before kpPopCal, which does not return until the picker is closed. It
  // waits for the calendar to take the focus before acting.
  std::thread person([&] {
    auto cal = AwaitFocus<kpcCalendar>();
    ASSERT_TRUE(cal) << "the picker's calendar takes the focus";
    user(cal);
  });
  Date chosen = kpPopCal(args);
  // Joined before returning, because the thread uses `args`'s caller's variables and `user` by
  // reference; whatever the user function wrote is also complete by then.
  person.join();
  return chosen;
}

// Cells count from 0, so in a month whose first day is in cell 6, day n is in cell 6 + n - 1. The
// mouse event is made on Qt's thread.
void ClickCell(const kpcCalendarPtr& cal, int cell, bool twice) {
  rt::gui::CallOnQt([&] {
    QWidget* w = cal->aDays[cell]->widget();
    twice ? QTest::mouseDClick(w, Qt::LeftButton) : QTest::mouseClick(w, Qt::LeftButton);
  });
}

// A window whose button holds the focus before each pick.
struct OwnerWindow {
  rt::GuiDialogPtr dialog = rt::gui::testing::MakeDialog();
  std::shared_ptr<rt::GuiPushButton> button =
      rt::gui::testing::MakeControl<rt::GuiPushButton>(dialog, {10, 10}, {80, 24});
  OwnerWindow() {
    rt::SetAppFocus(rt::Value(button));
    // The focus request takes effect through events, so the constructor waits until the button
    // really has the input focus; otherwise the later check that it returns would prove little.
    rt::gui::testing::PumpUntil([&] { return button->hasInputFocus(); });
  }
  ~OwnerWindow() { dialog->destroy(); }
};

TEST(DatePicker, EnterReturnsTheSelectedDateAndEscNone) {
  rt::gui::testing::RunScenario([] {
    OwnerWindow owner;
    const PopCalArgs start{.dStart = Ymd(2026, 8, 14)};
    // Right moves from the 14th to the 15th, and Down adds a week, which gives the 22nd.
    EXPECT_EQ(Pick(start, [](const kpcCalendarPtr& cal) {
                Type(cal, Qt::Key_Right);
                Type(cal, Qt::Key_Down);
                Type(cal, Qt::Key_Return);
              }),
              Ymd(2026, 8, 22));
    EXPECT_TRUE(owner.button->hasInputFocus()) << "the focus goes back";
    // The selection is moved first, so an empty answer shows that Esc drops a changed selection
    // too.
    EXPECT_TRUE(Pick(start, [](const kpcCalendarPtr& cal) {
                  Type(cal, Qt::Key_Right);
                  Type(cal, Qt::Key_Escape);
                }).isEmpty());
    EXPECT_TRUE(owner.button->hasInputFocus());
    EXPECT_TRUE(Pick(start, [](const kpcCalendarPtr& cal) {
                  rt::gui::CallOnQt([&] { cal->widget()->window()->close(); });
                }).isEmpty())
        << "closing the window chooses nothing";
  });
}

TEST(DatePicker, NoArgumentsShowsTodayAndEnterReturnsIt) {
  rt::gui::testing::RunScenario([] {
    // The picture is taken before Return is typed, since that key ends the picker and its window
    // with it.
    EXPECT_EQ(Pick({}, [](const kpcCalendarPtr& cal) {
                QString png = QDir::current().absoluteFilePath("library_date_picker.png");
                EXPECT_TRUE(rt::gui::CallOnQt([&] { return cal->widget()->window()->grab().save(png); }));
                Type(cal, Qt::Key_Return);
              }),
              Date::today());
  });
}

TEST(DatePicker, ClicksChooseOnceAndEmptyCellsNothing) {
  rt::gui::testing::RunScenario([] {
    // August 2026 begins in the seventh cell, Sunday first.
    EXPECT_EQ(Pick({.dStart = Ymd(2026, 8, 14)}, [](const kpcCalendarPtr& cal) {
                // Cell 0 lies before the first of the month. Had this click ended the picker, the
                // answer could not be the 20th.
                ClickCell(cal, 0, false);  // empty: the picker stays
                // Cell 25 is day 25 - 6 + 1 = 20.
                ClickCell(cal, 6 + 19, false);
              }),
              Ymd(2026, 8, 20));
    // With lClick off, a single click selects and a double click chooses. Cell 8 is the 3rd, cell
    // 41 would be day 36 and so is empty, and cell 10 is the 5th, the only one of the three that
    // ends the picker.
    EXPECT_EQ(Pick({.dStart = Ymd(2026, 8, 14), .lClick = false}, [](const kpcCalendarPtr& cal) {
                ClickCell(cal, 6 + 2, false);  // only selects
                ClickCell(cal, 41, true);      // empty
                ClickCell(cal, 6 + 4, true);
              }),
              Ymd(2026, 8, 5));
  });
}

TEST(DatePicker, EscOnTheHelpPageClosesOnlyThePage) {
  rt::gui::testing::RunScenario([] {
    EXPECT_EQ(Pick({.dStart = Ymd(2026, 8, 14)}, [](const kpcCalendarPtr& cal) {
                Type(cal, Qt::Key_F1);
                // The help page's button taking the focus is the sign that the page is open.
                auto ok = AwaitFocus<kpcPshBtnTC>();
                ASSERT_TRUE(ok);
                Type(ok, Qt::Key_Escape);
                // Waits until the page has given the focus back before typing on. Left from the
                // 14th then yields the 13th, which shows the picker outlived the page's Esc.
                ASSERT_EQ(AwaitFocus<kpcCalendar>(), cal) << "the focus is back on the calendar";
                Type(cal, Qt::Key_Left);
                Type(cal, Qt::Key_Return);
              }),
              Ymd(2026, 8, 13));
  });
}

TEST(DatePicker, AdjustmentsInPixelModeAreRowsAndColumnsOfPixels) {
  rt::gui::testing::RunScenario([] {
    // Opens a picker only to measure where it stands, then dismisses it with Esc. `pos` is written
    // in the user's thread and read after Pick() has joined it.
    auto windowPos = [](const PopCalArgs& args) {
      rt::gui::Point pos;
      Pick(args, [&](const kpcCalendarPtr& cal) {
        pos = rt::gui::CallOnQt([&] {
          QPoint p = cal->widget()->window()->geometry().topLeft();
          return rt::gui::Point{p.x(), p.y()};
        });
        Type(cal, Qt::Key_Escape);
      });
      return pos;
    };
    // The position without adjustments is the base, so the test needs no knowledge of the screen's
    // size.
    const rt::gui::Point centred = windowPos({});
    // Returns the previous mode, which is put back as soon as the second picker has closed.
    rt::Value before = kpSetCoords("px");
    const rt::gui::Point shifted = windowPos({.nRowAdj = 40, .nColAdj = 100});
    kpSetCoords(before);
    // The column adjustment moves x and the row adjustment moves y, one pixel for each unit in
    // this mode.
    EXPECT_EQ(shifted.x - centred.x, 100);
    EXPECT_EQ(shifted.y - centred.y, 40) << "down by two rows";
  });
}

}  // namespace
