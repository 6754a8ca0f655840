// The month calendar on real windows, offscreen: its layout, keys as a
// table, clicks on day cells, the help page, and a picture of each scheme.

#include <gtest/gtest.h>

#include <QDir>
#include <QWidget>

#include "library/controls/calendar.h"
#include "library/controls/librarydefaults.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "tests/runtime/gui/harness.h"

namespace {

using rt::Date;
using rt::gui::Point;
using rt::gui::Size;
namespace key = rt::gui::key;
// A key with Ctrl held is one code, the modifier added to the plain key, so it can stand in a key
// list like any other entry.
constexpr int kCtrlPgUp = key::kCtrl + key::kPgUp;
constexpr int kCtrlPgDn = key::kCtrl + key::kPgDn;
// Counts on the function keys having consecutive codes from kF1.
constexpr int kF5 = key::kF1 + 4;

Date Ymd(int y, int m, int d) { return Date::fromYmd(y, m, d); }

// A calendar in a dialog of its own that records every chosen date and every key.
struct CalendarWindow {
  rt::GuiDialogPtr dialog = rt::gui::testing::MakeDialog({420, 300});
  std::vector<Date> chosen;
  std::vector<int> keys;
  kpcCalendarPtr cal;

  // Takes args by value so that it can fill in the parent, the select block and, when row and
  // column are both 0, position 1, 1. The select block holds this and the key recorder is handed
  // keys, so the object has to stay where it was built.
  explicit CalendarWindow(CalArgs args = {}) {
    args.oParent = rt::Value(dialog->drawingArea);
    if (args.nRow == 0 && args.nCol == 0) args.nRow = args.nCol = 1;
    args.bSelect = rt::NewBlock([this](rt::ValueList& a) {
      chosen.push_back(a.at(0).as<kpcCalendar>()->dDate);
      return rt::Value();
    });
    cal = kpCal(args);
    cal->bKeyblock = rt::gui::testing::Recorder(keys);
  }
  // Takes the dialog down while chosen and keys, which the calendar's blocks write to, still
  // exist.
  ~CalendarWindow() { dialog->destroy(); }

  // The cell that shows day `day`.
  rt::GuiStaticPtr cell(int day) const { return cal->aDays[day + cal->nFirstDow - 2]; }
  // The cells shown as selected.
  std::vector<int> highlighted() const {
    // Reads the colour from the cells themselves instead of working it out from dDate, so a
    // highlight left behind by an earlier selection shows up as an extra entry.
    std::vector<int> cells;
    // The grid is six weeks of seven days, blank cells included.
    for (int k = 0; k < 42; ++k)
      if (cal->aDays[k]->presParam(rt::gui::pp::kBackground) == cal->aHiLiteClr.array()->get(2))
        cells.push_back(k);
    return cells;
  }
  std::string monthShown() const { return cal->oMo->editBuffer().textOr(""); }
  int yearShown() const { return cal->oYr->editBuffer().intOr(0); }
};

TEST(Calendar, KeysMoveTheSelectionWithinTheYears) {
  struct Case {
    const char* what;
    Date start;
    std::vector<int> keys;
    Date expected;
  };
  // Ctrl+PgUp goes forward a year although PgUp goes back a month. The F5 row runs 17 May, 18 May,
  // 18 June, 18 June 2027, then back to 17 May 2026. Rows that step over a month's edge before
  // paging check that paging starts from the date just reached: 1 February, Left to 31 January
  // 2026, PgUp to 31 December 2025.
  const std::vector<Case> cases = {
      {"Right into the next year", Ymd(2025, 12, 31), {key::kRight}, Ymd(2026, 1, 1)},
      {"Left into a leap February", Ymd(2024, 3, 1), {key::kLeft}, Ymd(2024, 2, 29)},
      {"Up a week into February", Ymd(2025, 3, 3), {key::kUp}, Ymd(2025, 2, 24)},
      {"Down a week into May", Ymd(2025, 4, 28), {key::kDown}, Ymd(2025, 5, 5)},
      {"PgUp from January", Ymd(2026, 1, 15), {key::kPgUp}, Ymd(2025, 12, 15)},
      {"PgDn from December", Ymd(2025, 12, 15), {key::kPgDn}, Ymd(2026, 1, 15)},
      {"PgUp holds the day to the month", Ymd(2025, 3, 31), {key::kPgUp}, Ymd(2025, 2, 28)},
      {"Ctrl+PgUp a year on", Ymd(2024, 2, 29), {kCtrlPgUp}, Ymd(2025, 2, 28)},
      {"Ctrl+PgDn a year back", Ymd(2024, 2, 29), {kCtrlPgDn}, Ymd(2023, 2, 28)},
      {"Home", Ymd(2026, 5, 17), {key::kHome}, Ymd(2026, 5, 1)},
      {"End", Ymd(2026, 5, 17), {key::kEnd}, Ymd(2026, 5, 31)},
      {"F5 back to the start", Ymd(2026, 5, 17), {key::kRight, key::kPgDn, kCtrlPgUp, kF5}, Ymd(2026, 5, 17)},
      {"PgUp after Left into January", Ymd(2026, 2, 1), {key::kLeft, key::kPgUp}, Ymd(2025, 12, 31)},
      {"PgDn after Right into December", Ymd(2025, 11, 30), {key::kRight, key::kPgDn}, Ymd(2026, 1, 1)},
      {"PgUp after F5 into January", Ymd(2026, 1, 20), {key::kPgDn, kF5, key::kPgUp}, Ymd(2025, 12, 20)},
      {"no day before 1582", Ymd(1582, 1, 1), {key::kLeft, key::kUp, key::kPgUp, kCtrlPgDn}, Ymd(1582, 1, 1)},
      {"no day after 9999", Ymd(9999, 12, 31), {key::kRight, key::kDown, key::kPgDn, kCtrlPgUp}, Ymd(9999, 12, 31)},
      {"a refused move changes nothing", Ymd(9999, 12, 30), {key::kRight, key::kRight, key::kLeft}, Ymd(9999, 12, 30)},
  };
  rt::gui::testing::RunScenario([&] {
    // One window serves all the cases, so state that reset fails to clear would show in a later
    // row.
    CalendarWindow w;
    for (const Case& c : cases) {
      w.cal->reset(c.start);
      w.keys.clear();
      // Calls the handler directly, so neither focus nor event delivery plays a part here; the
      // next test covers those.
      for (int k : c.keys) w.cal->basekeys(k);
      EXPECT_EQ(w.cal->dDate, c.expected) << c.what;
      EXPECT_EQ(w.cal->dStart, c.start) << c.what;
      // The month number indexes aMonths as it is, with no 1 taken off.
      EXPECT_EQ(w.monthShown(), w.cal->aMonths.array()->get(c.expected.month()).text()) << c.what;
      EXPECT_EQ(w.yearShown(), c.expected.year()) << c.what;
      EXPECT_EQ(w.cal->oMo->cargo, rt::Value(c.expected.month())) << c.what;
      // Exactly one cell may be lit. nFirstDow is the one-based column of the 1st and aDays counts
      // from 0, hence the 2: 1 January 2026 is a Thursday, column 5 from Sunday, so its cell is 1
      // + 5 - 2 = 4.
      EXPECT_EQ(w.highlighted(), std::vector<int>{c.expected.day() + w.cal->nFirstDow - 2}) << c.what;
      // This includes keys whose move was refused at either end of the years.
      EXPECT_EQ(w.keys, c.keys) << c.what << ": bKeyblock sees every key";
    }
    EXPECT_TRUE(w.chosen.empty());
    // Enter chooses the date the last case left selected, so a row added at the end of the table
    // changes the date expected here.
    w.cal->basekeys(key::kEnter);
    EXPECT_EQ(w.chosen, std::vector<Date>{Ymd(9999, 12, 30)});
    w.cal->reset(Ymd(1500, 6, 15));
    EXPECT_EQ(w.cal->dDate, Ymd(1582, 6, 15)) << "a start before 1582 is held to the calendar's years";
    EXPECT_EQ(w.cal->dStart, Ymd(1582, 6, 15));
  });
}

TEST(Calendar, TypedKeysReachTheCalendarThatHasTheFocus) {
  rt::gui::testing::RunScenario([] {
    CalendarWindow w({.dStart = Ymd(2026, 8, 14)});
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return w.cal->hasInputFocus(); }));
    // Right gives 15 August 2026, Ctrl+PageDown goes back a year to 15 August 2025, and Return
    // chooses it.
    rt::gui::testing::Type(w.cal, Qt::Key_Right);
    rt::gui::testing::Type(w.cal, Qt::Key_PageDown, Qt::ControlModifier);
    rt::gui::testing::Type(w.cal, Qt::Key_Return);
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return !w.chosen.empty(); }));
    EXPECT_EQ(w.chosen, std::vector<Date>{Ymd(2025, 8, 15)});
  });
}

TEST(Calendar, FillsTheGridFromTheFirstWeekday) {
  rt::gui::testing::RunScenario([] {
    // 1 August 2026 is a Saturday, the last column from Sunday. 1 March 2026 is a Sunday, so it
    // lands in cell 6 when weeks start on Monday and in cell 0 otherwise. "Monday" is expected to
    // give weeks from Sunday, unlike "Mm".
    for (auto [firstDow, start, firstCell] : {std::tuple{"S", Ymd(2026, 8, 20), 6},
                                              std::tuple{"Mm", Ymd(2026, 3, 2), 6},
                                              std::tuple{"Monday", Ymd(2026, 3, 2), 0}}) {
      CalendarWindow w({.dStart = start, .cFirstDow = firstDow});
      EXPECT_EQ(w.cal->nFirstDow, firstCell + 1) << firstDow;
      EXPECT_EQ(w.cal->aDays[firstCell]->caption, rt::Value("1")) << firstDow;
      // Holds because both months have 31 days; a shorter month would need other offsets.
      EXPECT_EQ(w.cal->aDays[firstCell + 30]->caption, rt::Value("31")) << firstDow;
      EXPECT_EQ(w.cal->aDays[firstCell + 31]->caption, rt::Value("")) << firstDow;
      // firstDow is a const char*, so the std::string makes this compare the text and not the
      // pointers.
      EXPECT_EQ(w.cal->aHdrs[0], firstDow == std::string("Mm") ? "Mo" : "Su");
      EXPECT_EQ(w.cal->dDate, start);
    }
  });
}

TEST(Calendar, LayoutBorderAndPixelMode) {
  rt::gui::testing::RunScenario([] {
    CalendarWindow plain;
    const Size area = plain.dialog->drawingArea->currentSize();
    EXPECT_EQ(plain.cal->currentSize(), (Size{163, 147}));
    // Positions count y upwards from the parent's bottom edge, so area.h - 147 puts the calendar's
    // top at the top of the area.
    EXPECT_EQ(plain.cal->currentPos(), (Point{0, area.h - 147}));
    // Cells 15 px high from 49 px below the page's top, columns 21.1 px apart from 8 px.
    EXPECT_EQ(plain.cal->aDays[0]->currentPos(), (Point{8, 147 - 49 - 15}));
    // Cell 8 is the second column of the second row: x is 8 + 21.1, cut to 29, and its top lies 49
    // + 15 = 64 px down.
    EXPECT_EQ(plain.cal->aDays[8]->currentPos(), (Point{29, 147 - 64 - 15}));
    EXPECT_EQ(plain.cal->aDays[8]->currentSize(), (Size{21, 15}));
    EXPECT_EQ(plain.cal->oMo->currentPos().x, 8);
    EXPECT_EQ(plain.cal->oBtn1->currentPos().x, 136);

    CalendarWindow bordered({.lBorder = true});
    // The border adds 2 px on each side, 163 + 4 by 147 + 4, and moves the page inside it to 2, 2.
    EXPECT_EQ(bordered.cal->currentSize(), (Size{167, 151}));
    EXPECT_EQ(bordered.cal->currentPos(), (Point{0, area.h - 151})) << "the top-left corner stays";
    EXPECT_EQ(bordered.cal->oPg1->currentPos(), (Point{2, 2}));

    CalendarWindow noHelp({.lHelp = false});
    EXPECT_EQ(noHelp.cal->oBtn1, nullptr);
    EXPECT_EQ(noHelp.cal->oYr->currentPos().x, plain.cal->oYr->currentPos().x + 17);

    // The coordinate mode outlives this call, so the old value is kept and put back as soon as the
    // calendar is built.
    rt::Value before = kpSetCoords("llpx");
    // In this mode nRow gives x and nCol gives y. The nonzero nCol also keeps the constructor from
    // replacing the 0 with 1.
    CalendarWindow lowerLeft({.nRow = 0, .nCol = 100, .lHelp = false});
    kpSetCoords(before);
    EXPECT_EQ(lowerLeft.cal->currentPos(), (Point{0, 100}));
  });
}

// Presses on the cell's widget as the user would.
void Click(const rt::GuiStaticPtr& cell, bool twice) {
  rt::gui::CallOnQt([&] {
    QTest::mouseClick(cell->widget(), Qt::LeftButton);
    if (twice) QTest::mouseDClick(cell->widget(), Qt::LeftButton);
  });
  // Lets the work set off by the clicks finish before the caller looks at the results.
  rt::gui::testing::PumpPending();
}

TEST(Calendar, ClicksChooseOnce) {
  rt::gui::testing::RunScenario([] {
    {
      CalendarWindow w({.dStart = Ymd(2026, 8, 14)});
      Click(w.cell(20), false);
      EXPECT_EQ(w.chosen, std::vector<Date>{Ymd(2026, 8, 20)}) << "a click chooses";
      w.chosen.clear();
      // The first click of the pair could already choose, so this checks that the double click
      // doesn't report the date again.
      Click(w.cell(22), true);
      EXPECT_EQ(w.chosen, std::vector<Date>{Ymd(2026, 8, 22)}) << "a double click chooses once";
      w.chosen.clear();
      // August 2026 fills cells 6 to 36, so the first and last cells are blank.
      Click(w.cal->aDays[0], false);
      Click(w.cal->aDays[41], true);
      EXPECT_TRUE(w.chosen.empty()) << "an empty cell chooses nothing";
      EXPECT_EQ(w.cal->dDate, Ymd(2026, 8, 22));
      EXPECT_EQ(w.highlighted(), std::vector<int>{22 + 5});
    }
    {
      CalendarWindow w({.dStart = Ymd(2026, 8, 14), .lClick = false});
      Click(w.cell(3), false);
      EXPECT_TRUE(w.chosen.empty()) << "without lClick a click only selects";
      EXPECT_EQ(w.cal->dDate, Ymd(2026, 8, 3));
      Click(w.cell(9), true);
      EXPECT_EQ(w.chosen, std::vector<Date>{Ymd(2026, 8, 9)});
    }
  });
}

TEST(Calendar, HelpPageTakesTheKeysUntilClosedThenGivesTheFocusBack) {
  rt::gui::testing::RunScenario([] {
    CalendarWindow w({.dStart = Ymd(2026, 8, 14)});
    w.cal->basekeys(key::kF1);
    ASSERT_TRUE(w.cal->lHelpFlag);
    EXPECT_EQ(w.cal->oPg2->caption.text().substr(0, 30), "              - Keystrokes - \r");
    // Drops whatever opening the page recorded, so that only the keys sent while it shows count.
    w.keys.clear();
    for (int k : {key::kRight, key::kEnter, kF5}) w.cal->basekeys(k);
    EXPECT_EQ(w.cal->dDate, Ymd(2026, 8, 14));
    EXPECT_TRUE(w.chosen.empty());
    EXPECT_TRUE(w.keys.empty()) << "bKeyblock is not evaluated while the page shows";
    // Escape is typed at the page's button, so the button must have the focus first.
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return w.cal->oBtn2->hasInputFocus(); }));
    rt::gui::testing::Type(w.cal->oBtn2, Qt::Key_Escape);
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return !w.cal->lHelpFlag; }));
    EXPECT_EQ(w.cal->oPg2->status(), rt::gui::kNotCreated);
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return w.cal->hasInputFocus(); }));
    // A typed key that moves the date from the 14th to the 15th shows that the calendar works
    // again as well as having the focus.
    rt::gui::testing::Type(w.cal, Qt::Key_Right);
    ASSERT_TRUE(rt::gui::testing::PumpUntil([&] { return w.cal->dDate == Ymd(2026, 8, 15); }));
  });
}

TEST(Calendar, PictureOfEachScheme) {
  rt::gui::testing::RunScenario([] {
    auto dialog = rt::gui::testing::MakeDialog({560, 520});
    rt::Value area(dialog->drawingArea);
    const char* schemes[] = {"GRAY", "FOREST", "OCEAN", "SKY", "WHEAT"};
    // Lays the calendars out three to a row. i / 3 is an integer division on purpose: i = 4 gives
    // row 10, column 19, and the help page below takes the sixth place at column 37.
    for (int i = 0; i < 5; ++i)
      kpCal({.nRow = 1 + (i / 3) * 9.0, .nCol = 1 + (i % 3) * 18.0, .oParent = area,
             .dStart = Ymd(2026, 8, 14), .xColors = schemes[i], .lBorder = i == 4});
    auto help = kpCal({.nRow = 10, .nCol = 37, .oParent = area, .dStart = Ymd(2026, 8, 14),
                       .xColors = "ocean", .cFirstDow = "M"});
    help->basekeys(key::kF1);
    kpCal({.nRow = 19, .nCol = 1, .oParent = area, .dStart = Ymd(2026, 3, 2),
           .nSize = 1, .xColors = "sky", .lHelp = false, .lBorder = true});
    rt::gui::testing::PumpPending();
    QString png = QDir::current().absoluteFilePath("library_calendar_schemes.png");
    // Only the saving is checked; the colours have to be judged by looking at the picture, which
    // lands in the working directory.
    EXPECT_TRUE(rt::gui::CallOnQt([&] { return dialog->widget()->grab().save(png); }));
    dialog->destroy();
  });
}

}  // namespace
