// The dialog window and its edge bars on real windows: sizes and places from
// rows and columns, bars beside the drawing area, children re-anchored to the
// top edge, caption buttons and staying on top.

#include "library/window/dialogwindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "library/controls/librarydefaults.h"
#include "library/window/edgebars.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/windowhost.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/os/winapi/dllcall.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/seams.h"

namespace {

using rt::Value;
using rt::gui::CallOnQt;
using rt::gui::Point;
using rt::gui::Size;
using rt::gui::testing::PumpPending;
using rt::gui::testing::PumpUntil;
using rt::gui::testing::RunScenario;

// An application window whose drawing area is `area` pixels, made the
// application window for the scenario.
rt::GuiDialogPtr MakeAppWindow(Size area = {800, 600}) {
  // The frame takes 8 pixels of width and, with a caption of 19, 28 of height. Any other caption
  // height adds its difference, so for 800 x 600 a caption of 23 asks for 808 x 632 and the
  // drawing area stays the same.
  auto app = std::make_shared<rt::GuiDialog>(rt::AppDesktop(), Value(), Point{0, 0},
                                             Size{area.w + 8, area.h + 28 + rt::gui::CaptionHeight() - 19});
  EXPECT_TRUE(app->create());
  rt::SetAppWindow(Value(app));
  return app;
}

// A kpcDlg whose drawing area is `area` pixels, placed in pixels and shown,
// with the events of its showing handled.
kpcDlgPtr MakePixelDialog(Size area) {
  // The closing array holds x, y, width and height in pixels, frame included: an area of 600 x 400
  // asks for 608 x 428. The 28 is fixed here, which fits a caption of 19 pixels.
  auto dlg = std::make_shared<kpcDlg>(Value(), Value(), "Bars", Value(), Value(), Value(), Value(), Value(), true,
                                      "A", rt::NewArray({20, 20, area.w + 8, area.h + 28}));
  EXPECT_TRUE(dlg->create());
  PumpPending();
  return dlg;
}

// Positions are those of the lower left corner and y grows upwards, so a larger y is higher in the
// window.
struct Box {
  Point pos;
  Size size;
  bool operator==(const Box&) const = default;
};
// GoogleTest prints a Box through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "{" << b.pos.x << ", " << b.pos.y << "} " << b.size.w << " x " << b.size.h;
}
Box BoxOf(const rt::gui::Window& w) { return {w.currentPos(), w.currentSize()}; }

TEST(DialogRect, RowsAndColumnsGiveTheWorkedExamples) {
  struct Case {
    double rows, cols, rowAdj, colAdj;
    Size parent;
    int caption;
    bool pixels;
    DlgRect expected;
  };
  // A column is 10 pixels and a row 20. The first case gives 40 * 10 + 8 = 408 by 10 * 20 + 28 =
  // 228, centred at (800 - 408) / 2 = 196 and (600 - 228) / 2 = 186. Adjustments are subtracted
  // from y and added to x: 2 rows make 186 - 40 = 146, -3 columns make 196 - 30 = 166. In pixel
  // mode the size is taken as given, with no frame added.
  const Case cases[] = {
      {10, 40, 0, 0, {800, 600}, 19, false, {196, 186, 408, 228}},
      {10, 40, 2, -3, {800, 600}, 19, false, {166, 146, 408, 228}},
      {10, 40, 0, 0, {800, 600}, 23, false, {196, 184, 408, 232}},
      {10, 40, 0, 0, {800, 600}, 19, true, {380, 295, 40, 10}},
      {10, 81, 0, 0, {809, 600}, 19, false, {-4, 186, 818, 228}},  // wider than the parent: -4.5 cuts to -4
      {15, 42, -1, 0, {1280, 1024}, 19, false, {426, 368, 428, 328}},
  };
  for (const Case& c : cases) {
    DlgRect r = kpDlgRect(c.rows, c.cols, c.parent, c.rowAdj, c.colAdj, c.caption, c.pixels);
    EXPECT_EQ(r.x, c.expected.x) << c.rows << " x " << c.cols << " caption " << c.caption;
    EXPECT_EQ(r.y, c.expected.y) << c.rows << " x " << c.cols << " caption " << c.caption;
    EXPECT_EQ(r.width, c.expected.width);
    EXPECT_EQ(r.height, c.expected.height);
  }
}

TEST(DialogWindow, RowColumnWindowIsCentredInTheApplicationWindow) {
  RunScenario([] {
    auto app = MakeAppWindow();
    ASSERT_EQ(app->drawingArea->currentSize(), (Size{800, 600}));
    struct Case {
      Value rowAdj, colAdj, overridePixels;
      const char* mode;
      Box expected;
    };
    // The last case overrides the "px" mode, so the same 10 and 40 are rows and columns again and
    // give the box of the first case.
    const Case cases[] = {
        {Value(), Value(), Value(), "rc", {{196, 186}, {408, 228}}},
        {2, -3, Value(), "rc", {{166, 146}, {408, 228}}},
        {Value(), Value(), Value(), "px", {{380, 295}, {40, 10}}},
        {Value(), Value(), true, "px", {{196, 186}, {408, 228}}},
    };
    for (const Case& c : cases) {
      // The mode is a setting shared by the windows made after it, so it must be set before
      // kpDlg() and is put back to "rc" after the loop.
      kpSetCoords(c.mode);
      kpcDlgPtr dlg = kpDlg(10, 40, "X", Value(), Value(), Value(), c.rowAdj, c.colAdj, Value(), c.overridePixels);
      ASSERT_TRUE(dlg->create());
      EXPECT_EQ(BoxOf(*dlg), c.expected) << c.mode;
      EXPECT_EQ(dlg->title, "X");
      EXPECT_EQ(dlg->border, rt::GuiDialog::kBorderSizeable);
      EXPECT_TRUE(dlg->lHandleKeys);
      EXPECT_EQ(dlg->nTopBarHt + dlg->nBotBarHt + dlg->nLeftBarWd + dlg->nRightBarWd, 0);
      // The pixel case is left out, since its 40 x 10 is the outer size and leaves no such inner
      // area.
      if (c.expected.size.w == 408) {
        QSize inner = CallOnQt([&] { return dlg->drawingArea->widget()->size(); });
        EXPECT_EQ(inner, QSize(400, 200)) << "40 columns of 10, 10 rows of 20";
      }
      EXPECT_EQ(dlg->drawingArea->presParam(rt::gui::pp::kBackground), Value(-2)) << "the library's background";
      dlg->destroy();
    }
    kpSetCoords("rc");
    app->destroy();
  });
}

TEST(DialogWindow, ATallerCaptionMakesTheWindowTallerAndKeepsItCentred) {
  // The height is fixed before any window exists, because both the application window and the
  // dialog size themselves by it. The 4 extra pixels make the dialog 232 high and lower its y by
  // half of that, from 186 to 184.
  rt::testing::FixCaptionHeight(23);
  RunScenario([] {
    auto app = MakeAppWindow();
    kpcDlgPtr dlg = kpDlg(10, 40, "X");
    ASSERT_TRUE(dlg->create());
    EXPECT_EQ(BoxOf(*dlg), (Box{{196, 184}, {408, 232}}));
    QSize inner = CallOnQt([&] { return dlg->drawingArea->widget()->size(); });
    EXPECT_EQ(inner, QSize(400, 200)) << "the drawing area keeps its rows and columns";
    dlg->destroy();
    app->destroy();
  });
  // The fixed caption height would otherwise carry over into later tests.
  rt::testing::ClearSeams();
}

TEST(DialogWindow, ModalAndApplicationWindowsUseTheDesktop) {
  RunScenario([] {
    auto app = MakeAppWindow();
    Size desktop = rt::gui::AsWindow(rt::AppDesktop())->currentSize();
    kpcDlgPtr about = kpModal(15, 42, "About", -1);
    // 42 columns and 15 rows make 428 x 328, centred on the desktop although the application
    // window is the owner. The -1 raises the dialog by one row, hence the + 20.
    EXPECT_EQ(BoxOf(*about), (Box{{(desktop.w - 428) / 2, (desktop.h - 328) / 2 + 20}, {428, 328}}));
    EXPECT_EQ(about->border, rt::GuiDialog::kBorderDialog);
    EXPECT_FALSE(about->sysMenu);
    EXPECT_FALSE(about->visible);
    EXPECT_EQ(about->owner, Value(app));

    // Without rows and columns the window covers the whole desktop.
    kpcDlgPtr full = kpApp(Value(), Value(), Value(), true);
    EXPECT_EQ(BoxOf(*full), (Box{{0, 0}, desktop}));
    EXPECT_EQ(full->border, 2) << "recessed by default";
    kpcDlgPtr raised = kpApp("Main", Value(), "raised");
    EXPECT_EQ(raised->border, rt::GuiDialog::kBorderSizeable);
    EXPECT_TRUE(raised->parent.isNil());
    app->destroy();
  });
}

TEST(EdgeBars, BarsTakeTheirRoomFromTheDrawingAreaAndFollowResizes) {
  RunScenario([] {
    kpcDlgPtr dlg = MakePixelDialog({600, 400});
    ASSERT_EQ(BoxOf(*dlg->drawingArea), (Box{{0, 0}, {600, 400}}));

    // 1.2 rows are 24 pixels; the drawing area starts that much higher and shrinks from 400 to
    // 376.
    EXPECT_TRUE(dlg->addBar("bottom", 1.2));
    EXPECT_EQ(dlg->nBotBarHt, 24);
    EXPECT_EQ(BoxOf(*dlg->drawingArea), (Box{{0, 24}, {600, 376}}));
    EXPECT_EQ(BoxOf(*dlg->oBottomBar), (Box{{0, 0}, {600, 24}}));

    // Two rows take 40 pixels from the drawing area, 376 to 336. The bar starts at 24 + 336 - 1 =
    // 359 and is 41 high, so it covers the area's top pixel row.
    EXPECT_TRUE(dlg->addBar("Top", 2));
    EXPECT_EQ(dlg->nTopBarHt, 40);
    EXPECT_EQ(BoxOf(*dlg->drawingArea), (Box{{0, 24}, {600, 336}}));
    EXPECT_EQ(BoxOf(*dlg->oTopBar), (Box{{0, 359}, {600, 41}})) << "one pixel row inside the drawing area";

    // An unknown side adds no bar, yet the call still returns true.
    EXPECT_TRUE(dlg->addBar("x", 3));
    EXPECT_EQ(BoxOf(*dlg->drawingArea), (Box{{0, 24}, {600, 336}}));

    // Side bars are measured in columns: 50 and 30 pixels leave 600 - 80 = 520. They are 335 high,
    // one less than the drawing area, and so end at 24 + 335 = 359, where the top bar begins.
    EXPECT_TRUE(dlg->addBar("l", 5));
    EXPECT_TRUE(dlg->addBar("Right", 3));
    EXPECT_EQ(BoxOf(*dlg->drawingArea), (Box{{50, 24}, {520, 336}}));
    EXPECT_EQ(BoxOf(*dlg->oLeftBar), (Box{{0, 24}, {50, 335}}));
    EXPECT_EQ(BoxOf(*dlg->oRightBar), (Box{{570, 24}, {30, 335}}));

    // The window grows: the drawing area keeps its margins, the bars follow it.
    Size outer = dlg->currentSize();
    dlg->setSize({outer.w + 50, outer.h + 100});
    // The bars move when the resize events are handled, not within setSize(), so the test waits
    // for the top bar to reach 359 + 100 before it compares the rest.
    ASSERT_TRUE(PumpUntil([&] { return dlg->oTopBar->currentPos().y == 459; }));
    EXPECT_EQ(BoxOf(*dlg->drawingArea), (Box{{50, 24}, {570, 436}}));
    EXPECT_EQ(BoxOf(*dlg->oBottomBar), (Box{{0, 0}, {650, 24}}));
    EXPECT_EQ(BoxOf(*dlg->oTopBar), (Box{{0, 459}, {650, 41}}));
    EXPECT_EQ(BoxOf(*dlg->oLeftBar), (Box{{0, 24}, {50, 435}}));
    EXPECT_EQ(BoxOf(*dlg->oRightBar), (Box{{620, 24}, {30, 435}}));
    dlg->destroy();
    EXPECT_EQ(dlg->oBottomBar, nullptr);
  });
}

TEST(EdgeBars, LeftBarKeepsItsPlaceUntilABottomBarMovesIt) {
  RunScenario([] {
    kpcDlgPtr dlg = MakePixelDialog({300, 200});
    dlg->addBar("L", 4);
    PumpPending();  // the resize events of adding the bar come before the move below
    EXPECT_EQ(BoxOf(*dlg->oLeftBar), (Box{{0, 0}, {40, 199}}));
    // A place the layout would not choose itself, to show which later steps move the bar.
    dlg->oLeftBar->setPos({5, 3});
    dlg->oLeftBar->resize();
    EXPECT_EQ(dlg->oLeftBar->currentPos(), (Point{5, 3})) << "its own resize never moves it";
    // One row is 20 pixels: the bar goes up from 3 to 23 and shrinks from 199 to 179, while the x
    // of 5 set by hand stays.
    dlg->addBar("B", 1);
    EXPECT_EQ(BoxOf(*dlg->oLeftBar), (Box{{5, 23}, {40, 179}}));
    dlg->destroy();
  });
}

TEST(DialogWindow, RegisteredChildrenKeepTheirDistanceFromTheTop) {
  RunScenario([] {
    kpcDlgPtr dlg = MakePixelDialog({400, 300});
    auto button = std::make_shared<rt::GuiPushButton>(Value(dlg->drawingArea), Value(), Point{40, 270}, Size{80, 24});
    ASSERT_TRUE(button->create());
    // Called with the button already in place and before the window grows. The 100 pixels added to
    // the height then appear in full in the button's y, 270 to 370.
    dlg->Register();
    Size outer = dlg->currentSize();
    dlg->setSize({outer.w, outer.h + 100});
    ASSERT_TRUE(PumpUntil([&] { return button->currentPos().y == 370; }));
    EXPECT_EQ(button->currentPos(), (Point{40, 370})) << "lower edge 30 pixels below the top again";
    EXPECT_EQ(button->currentSize(), (Size{80, 24}));
    dlg->destroy();
  });
}

TEST(DialogWindow, CaptionButtonsStayOnTopAndRefresh) {
  RunScenario([] {
    kpcDlgPtr dlg = MakePixelDialog({300, 200});
    int32_t handle = rt::gui::WindowHandle(dlg);
    // Reads the style anew at each call, so every check sees what the SetBtn() before it left.
    auto style = [handle] { return rt::os::CallDll("USER32", "GetWindowLongA", {handle, -16}); };
    constexpr int32_t kMin = 0x20000, kMax = 0x10000, kSysMenu = 0x80000;
    ASSERT_EQ(style() & (kMin | kMax | kSysMenu), kMin | kMax | kSysMenu);
    dlg->SetBtn("close");
    EXPECT_EQ(style() & (kMin | kMax), kMin | kMax) << "unknown mode: no change";
    // The modes add up on the same window and ignore case: the maximize button goes first, then
    // the minimize button, then the system menu.
    dlg->SetBtn("disablemax");
    EXPECT_EQ(style() & (kMin | kMax), kMin);
    dlg->SetBtn("MIN");
    EXPECT_EQ(style() & (kMin | kMax), 0);
    dlg->SetBtn("none");
    EXPECT_EQ(style() & kSysMenu, 0);

    // Without an argument StayOnTop() only reports the state; with one it sets the state and
    // returns the new one.
    EXPECT_FALSE(dlg->StayOnTop());
    EXPECT_TRUE(dlg->StayOnTop(true));
    EXPECT_TRUE(dlg->StayOnTop());
    EXPECT_FALSE(dlg->StayOnTop(false));

    std::vector<Value> got;
    dlg->kpmRefresh(1, 2);  // no block: nothing
    dlg->bRefresh = rt::NewBlock([&got](rt::ValueList& args) {
      got = args;
      return Value();
    });
    dlg->kpmRefresh("a", "b");
    // The block receives both arguments and, as the third, the window itself.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], Value("a"));
    EXPECT_EQ(got[2], Value(dlg));
    dlg->destroy();
  });
}

// Apart from creating the window, this checks only that the picture could be saved; the PNG in the
// current directory is meant to be looked at.
TEST(DialogWindow, SampleWindowPicture) {
  RunScenario([] {
    auto app = MakeAppWindow();
    kpcDlgPtr dlg = kpDlg(12, 50, "Client", Value(), Value(), Value(), Value(), Value(), true);
    ASSERT_TRUE(dlg->create());
    dlg->addBar("B", 1.2);
    dlg->addBar("T", 1.5);
    auto status = std::make_shared<rt::GuiStatic>(Value(dlg->oBottomBar), Value(), Point{4, 2}, Size{300, 20});
    status->caption = "Record 1 of 12";
    status->create();
    auto title = std::make_shared<rt::GuiStatic>(Value(dlg->oTopBar), Value(), Point{4, 6}, Size{300, 24});
    title->caption = "Client details";
    title->create();
    for (int row = 0; row < 4; ++row) {
      // The height is read after the bars have taken their share: 240 - 24 - 30 = 186 puts the
      // first row at 146 and each further one 30 lower.
      int y = dlg->drawingArea->currentSize().h - 40 - row * 30;
      auto label = std::make_shared<rt::GuiStatic>(Value(dlg->drawingArea), Value(), Point{20, y}, Size{100, 22});
      label->caption = std::string("Field ") + std::to_string(row + 1);
      label->create();
      auto sle = std::make_shared<rt::GuiSle>(Value(dlg->drawingArea), Value(), Point{130, y}, Size{240, 22});
      sle->create();
      sle->setData("value " + std::to_string(row + 1));
    }
    auto ok = std::make_shared<rt::GuiPushButton>(Value(dlg->drawingArea), Value(), Point{380, 10}, Size{100, 26});
    ok->caption = "Save";
    ok->create();
    PumpPending();
    QString png = QDir::current().absoluteFilePath("library_window_sample.png");
    // Qt widgets may be used only on the GUI thread, so the grab runs there, after the pending
    // events have been handled.
    EXPECT_TRUE(CallOnQt([&] { return dlg->widget()->grab().save(png); }));
    dlg->destroy();
    app->destroy();
  });
}

}  // namespace
