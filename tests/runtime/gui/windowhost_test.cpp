// The Windows window functions over the runtime's windows: title search,
// show modes, style bits, and a second copy of the program raising the first.

#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/windowhost.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/guidialog.h"
#include "runtime/os/winapi/dllcall.h"
#include "tests/runtime/gui/harness.h"
#include "tests/runtime/os/winapi/childprocess.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;

// The Windows indexes that GetWindowLongA and SetWindowLongA take to choose between a window's
// style and its extended style. The bits below belong to one or the other: kContextHelp and
// kTopmost are extended style.
constexpr int32_t kStyle = -16;
constexpr int32_t kExStyle = -20;
constexpr int32_t kMaximizeBox = 0x10000;
constexpr int32_t kMinimizeBox = 0x20000;
constexpr int32_t kSysMenu = 0x80000;
constexpr int32_t kMultiLineCaption = 11520;
constexpr int32_t kContextHelp = 1024;
constexpr int32_t kTopmost = 8;

// Calls go through CallDll() by library and entry name, as a program's own DLL calls do, so the
// tests cover the lookup and the argument conversion along with the window functions.
int32_t User32(std::string_view entry, os::DllArgs args) { return os::CallDll("USER32.DLL", entry, std::move(args)); }

// The title is set before create(), so the window can be found by it from the start. A failed
// create() is reported but does not end the test here.
GuiDialogPtr MakeDialog(const std::string& title) {
  auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{320, 200});
  dialog->title = title;
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// Widgets belong to the Qt thread, so the flags are fetched there and handed back as a value.
Qt::WindowFlags FlagsOf(const WindowPtr& window) {
  return CallOnQt([&] { return window->widget()->windowFlags(); });
}

// The title search claims titles it does not find for this copy; keep those
// claims in a folder of the test's own.
class WindowHostTest : public ::testing::Test {
 protected:
  // The variable is set for each test before its scenario starts, so a claim made by one test
  // cannot make the next one look like a second copy. A failed folder stops the set-up before the
  // variable is touched.
  void SetUp() override {
    folder_ = testing_support::MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_F(WindowHostTest, FindsATopLevelWindowByItsExactTitle) {
  RunScenario([] {
    ASSERT_NE(os::CurrentWindowHost(), nullptr) << "the program's start installs the host";
    auto dialog = MakeDialog("Stock Figures");
    auto button = std::make_shared<GuiPushButton>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{80, 24});
    ASSERT_TRUE(button->create());
    // The first argument of FindWindowA is the class name; it is left nil here, so the title alone
    // decides.
    const int32_t handle = User32("FindWindowA", {Value(), std::string("Stock Figures")});
    EXPECT_NE(handle, 0);
    EXPECT_EQ(handle, WindowHandle(dialog)) << "one window keeps one handle";
    EXPECT_NE(WindowHandle(button), handle);
    // A beginning of the title, another case and a trailing blank must each fail, so the
    // comparison is of the whole text, byte for byte.
    for (const char* other : {"Stock", "stock figures", "Stock Figures "})
      EXPECT_EQ(os::CurrentWindowHost()->findTopWindow(other), 0) << other;
    // The handle belongs to the window, not to its title: after the change the new title leads to
    // the same number.
    dialog->setTitle("Clients");
    EXPECT_EQ(User32("FindWindowA", {Value(), std::string("Clients")}), handle);
    dialog->destroy();
    EXPECT_EQ(os::CurrentWindowHost()->findTopWindow("Clients"), 0);
  });
}

// The modes are run in an order where each one has something to undo: 2 minimises, 1 shows
// normally, 3 maximises, 9 restores and 0 hides. The state is read from the native widget after
// each call.
TEST_F(WindowHostTest, ShowModesMinimiseRestoreMaximiseAndHide) {
  RunScenario([] {
    auto dialog = MakeDialog("Main");
    const int32_t handle = WindowHandle(dialog);
    auto state = [&] { return CallOnQt([&] { return dialog->widget()->windowState(); }); };
    EXPECT_EQ(User32("ShowWindowAsync", {handle, 2}), 1);
    EXPECT_TRUE(state() & Qt::WindowMinimized);
    EXPECT_EQ(User32("ShowWindowAsync", {handle, 1}), 1);
    EXPECT_FALSE(state() & Qt::WindowMinimized) << "a minimised window shown normally is restored";
    EXPECT_EQ(User32("ShowWindowAsync", {handle, 3}), 1);
    EXPECT_TRUE(state() & Qt::WindowMaximized);
    EXPECT_EQ(User32("ShowWindowAsync", {handle, 9}), 1);
    // Restoring has to clear the maximised state, and the exact comparison also rules out that any
    // other state is left.
    EXPECT_EQ(state(), Qt::WindowNoState);
    EXPECT_EQ(User32("ShowWindowAsync", {handle, 0}), 1);
    // Hiding has to reach both sides: the runtime's own record of the window and the native
    // widget.
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(CallOnQt([&] { return dialog->widget()->isVisible(); }));
    EXPECT_EQ(User32("ShowWindowAsync", {handle + 1000, 1}), 0) << "no such window";
    EXPECT_EQ(User32("BringWindowToTop", {handle}), 1);
  });
}

TEST_F(WindowHostTest, StyleBitsRoundTripAndChangeTheCaptionButtons) {
  RunScenario([] {
    auto dialog = MakeDialog("Popup");
    const int32_t handle = WindowHandle(dialog);
    const int32_t style = User32("GetWindowLongA", {handle, kStyle});
    // A new dialog starts with all three bits. The test stops here if one is missing, because the
    // steps below only take bits away and would then prove nothing.
    ASSERT_EQ(style & (kSysMenu | kMinimizeBox | kMaximizeBox), kSysMenu | kMinimizeBox | kMaximizeBox);

    // Taking the maximise button out of use keeps the others and the window shown.
    EXPECT_EQ(User32("SetWindowLongA", {handle, kStyle, style & ~kMaximizeBox}), style);
    // Only the one bit is cleared; SetWindowLongA itself returned the style as it was before the
    // change.
    EXPECT_EQ(User32("GetWindowLongA", {handle, kStyle}), style & ~kMaximizeBox);
    Qt::WindowFlags flags = FlagsOf(dialog);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    // QWidget::setWindowFlags() hides a window that is shown, so a change of style has to end with
    // the window visible again.
    EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->isVisible(); }));

    // The help button is extended style; without a system menu no caption button shows.
    EXPECT_EQ(User32("SetWindowLongA", {handle, kExStyle, kContextHelp}), 0);
    EXPECT_TRUE(FlagsOf(dialog) & Qt::WindowContextHelpButtonHint);
    // The minimise bit stays set in this style, yet its button must go too, because the caption
    // buttons depend on the system menu. The help button set through the extended style goes for
    // the same reason.
    User32("SetWindowLongA", {handle, kStyle, style & ~(kSysMenu | kMaximizeBox)});
    flags = FlagsOf(dialog);
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowContextHelpButtonHint));

    // Stacking: the topmost bit follows.
    EXPECT_EQ(User32("SetWindowPos", {handle, -1, 0, 0, 0, 0, 43}), 1);
    EXPECT_TRUE(FlagsOf(dialog) & Qt::WindowStaysOnTopHint);
    // The help bit written earlier is still there beside the new one, 1024 + 8 = 1032, so changing
    // the stacking must not overwrite the rest of the extended style.
    EXPECT_EQ(User32("GetWindowLongA", {handle, kExStyle}), kContextHelp | kTopmost);
    EXPECT_EQ(User32("SetWindowPos", {handle, -2, 0, 0, 0, 0, 43}), 1);
    EXPECT_FALSE(FlagsOf(dialog) & Qt::WindowStaysOnTopHint);

    // Bits with no counterpart here read back as written.
    auto button = std::make_shared<GuiPushButton>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{80, 40});
    ASSERT_TRUE(button->create());
    const int32_t buttonHandle = WindowHandle(button);
    const int32_t buttonStyle = User32("GetWindowLongA", {buttonHandle, kStyle});
    // Zero is what GetWindowLongA gives for a window that is gone, as checked at the end, so a
    // live window needs a style other than 0 to be told apart.
    ASSERT_NE(buttonStyle, 0) << "a live window never reads as style 0";
    User32("SetWindowLongA", {buttonHandle, kStyle, buttonStyle + kMultiLineCaption});
    EXPECT_EQ(User32("GetWindowLongA", {buttonHandle, kStyle}), buttonStyle + kMultiLineCaption);

    // The test gives up its own pointers and pumps what is pending, so that the calls below meet a
    // handle whose window no longer exists. They must fail with 0.
    button.reset();
    dialog->destroy();
    dialog.reset();
    PumpPending();
    EXPECT_EQ(User32("GetWindowLongA", {handle, kStyle}), 0) << "a window that is gone";
    EXPECT_EQ(User32("SetWindowPos", {handle, -1, 0, 0, 0, 0, 43}), 0);
  });
}

TEST_F(WindowHostTest, MetricsAndWorkArea) {
  RunScenario([] {
    EXPECT_EQ(User32("GetSystemMetrics", {4}), CaptionHeight());
    EXPECT_EQ(User32("GetSystemMetrics", {30}), 18);
    os::ScreenRect area;
    // The screen differs from machine to machine, so only the order of the edges is checked: the
    // area must not be empty.
    ASSERT_TRUE(os::CurrentWindowHost()->workArea(area));
    EXPECT_GT(area.right, area.left);
    EXPECT_GT(area.bottom, area.top);
  });
}

TEST_F(WindowHostTest, SecondCopyRestoresAndRaisesTheFirstCopysWindow) {
  RunScenario([] {
    const std::string title = "Varnholt Agent";
    // As the program starts: no window with its title yet, so this copy claims it.
    ASSERT_EQ(User32("FindWindowA", {Value(), title}), 0);
    auto main = MakeDialog(title);
    // The window is minimised first so that the second copy has something to restore; without this
    // the checks at the end would pass even if nothing had been asked of it.
    os::CurrentWindowHost()->show(WindowHandle(main), 2);

    // The second copy is a real process, started with the same title. It reports on its output
    // which copy it takes itself for, and its exit code 3 is checked as well. Waiting for its end
    // makes sure that its requests have been sent before the window is looked at.
    testing_support::ChildProcess second({VH_INSTANCE_PROBE, title});
    EXPECT_EQ(second.readLine(), "second");
    EXPECT_EQ(second.wait(), 3);
    // The requests were carried out before this query, which is queued after them.
    EXPECT_FALSE(CallOnQt([&] { return main->widget()->windowState() & Qt::WindowMinimized; }));
    EXPECT_TRUE(CallOnQt([&] { return main->widget()->isVisible(); }));
  });
}

}  // namespace
}  // namespace rt::gui
