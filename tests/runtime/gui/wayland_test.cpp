// The windows on a Wayland desktop (a headless weston): a program cannot
// place its top-level windows there, so a record window in the main window's
// drawing area and a box on the desktop must be transients of the main
// window for the compositor to keep them with it; the caption and border the
// toolkit draws lie around their content, which keeps the size the program
// laid it out for, as on X; and the record window and the box fit the output.
// Skipped, with the reason, where no compositor starts.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/window_qt.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/xsession.h"

namespace rt::gui {
namespace {

using testing::RunScenario;

class Wayland : public ::testing::Test {
 protected:
  // Qt picks its platform once, when the first test makes the application.
  static void SetUpTestSuite() {
    compositor_ = new rt::testing::WaylandSession;
    if (!compositor_->error().empty()) return;
    for (const std::string& variable : compositor_->clientEnvironment()) {
      const size_t equals = variable.find('=');
      ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
  }
  void SetUp() override {
    if (!compositor_->error().empty()) GTEST_SKIP() << "no Wayland compositor: " << compositor_->error();
  }

  static inline rt::testing::WaylandSession* compositor_ = nullptr;
};

// The frame every desktop's windows are laid out with: a 4-pixel border and
// the caption, as on X, whatever frame the toolkit then draws.
constexpr int kBorder = 4;
QSize LaidOutContent(Size outer) {
  return QSize(outer.w - 2 * kBorder, outer.h - 2 * kBorder - 1 - CaptionHeight());
}

std::shared_ptr<GuiDialog> Made(const Value& parent, Point pos, Size size, int border = GuiDialog::kBorderSizeable) {
  auto dialog = std::make_shared<GuiDialog>(parent, Value(), pos, size);
  dialog->title = "Wayland";
  dialog->border = border;
  EXPECT_TRUE(dialog->create());
  return dialog;
}

// Waits until the compositor shows the window; false after 10 s.
bool AwaitExposed(const GuiDialogPtr& dialog) {
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(std::chrono::milliseconds(50)))
    if (CallOnQt([&] { return dialog->widget()->windowHandle()->isExposed(); })) return true;
  return false;
}

TEST_F(Wayland, ARecordWindowAndABoxShowAsTransientsOfTheMainWindowWithTheirContentAsLaidOut) {
  RunScenario([] {
    ASSERT_EQ(CallOnQt([] { return QGuiApplication::platformName(); }), QString("wayland"));
    const Size desktop = AsWindow(AppDesktop())->currentSize();
    GuiDialogPtr main = Made(AppDesktop(), {0, 0}, desktop);
    const Value previousApp = SetAppWindow(Value(main));
    const Size recordSize{608, 408};
    GuiDialogPtr record = Made(Value(main->drawingArea),
                               {(desktop.w - recordSize.w) / 2, (desktop.h - recordSize.h) / 2}, recordSize);
    GuiDialogPtr box = Made(AppDesktop(), {490, 452}, {300, 120}, GuiDialog::kBorderDialog);
    const std::pair<const char*, GuiDialogPtr> windows[] = {{"main", main}, {"record", record}, {"box", box}};
    for (const auto& [name, window] : windows) EXPECT_TRUE(AwaitExposed(window)) << name << " did not show";

    QWindow* mainWindow = CallOnQt([&] { return main->widget()->windowHandle(); });
    for (const auto& owned : {record, box})
      EXPECT_EQ(CallOnQt([&] { return owned->widget()->windowHandle()->transientParent(); }), mainWindow);
    // The toolkit draws the caption and border around the content, as a
    // window manager does on X: the content keeps the size the program laid
    // it out for, and so does its drawing area, whose children keep their places.
    for (const auto& [name, window] : windows) {
      const QSize laidOut = LaidOutContent(window->currentSize());
      EXPECT_EQ(CallOnQt([&] { return window->widget()->size(); }), laidOut) << name;
      const Size area = window->drawingArea->currentSize();
      EXPECT_EQ(CallOnQt([&] { return window->drawingArea->widget()->size(); }), QSize(area.w, area.h)) << name;
      EXPECT_EQ(area.w, laidOut.width()) << name;
    }
    const QSize output = CallOnQt([] { return QGuiApplication::primaryScreen()->geometry().size(); });
    for (const auto& [name, window] : {windows[1], windows[2]}) {
      const QSize outer = CallOnQt([&] { return window->widget()->windowHandle()->frameGeometry().size(); });
      EXPECT_TRUE(outer.width() <= output.width() && outer.height() <= output.height())
          << name << " is " << outer.width() << "x" << outer.height() << " on an output of " << output.width()
          << "x" << output.height();
    }
    SetAppWindow(previousApp);
    for (const auto& dialog : {box, record, main}) dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui

// The process ends without Qt's Wayland teardown, which now and then never
// returns, and before its compositor, whose end Qt takes for a fatal error:
// the compositor ends with the process.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::fflush(nullptr);
  std::_Exit(result);
}
