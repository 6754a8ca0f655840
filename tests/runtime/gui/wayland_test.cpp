// The windows on a Wayland desktop (a headless weston): a program cannot
// place its top-level windows there, so a record window in the main window's
// drawing area and a box on the desktop must be transients of the main
// window for the compositor to keep them with it; and they fit the output.
// Skipped, with the reason, where no compositor starts.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <chrono>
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
  // Qt ends the program when its compositor goes first.
  static void TearDownTestSuite() {
    delete QCoreApplication::instance();
    delete compositor_;
  }
  void SetUp() override {
    if (!compositor_->error().empty()) GTEST_SKIP() << "no Wayland compositor: " << compositor_->error();
  }

  static inline rt::testing::WaylandSession* compositor_ = nullptr;
};

GuiDialogPtr Made(const Value& parent, Point pos, Size size, int border = GuiDialog::kBorderSizeable) {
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

TEST_F(Wayland, ARecordWindowAndABoxShowAsTransientsOfTheMainWindowAndFitTheOutput) {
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
    for (const GuiDialogPtr& owned : {record, box})
      EXPECT_EQ(CallOnQt([&] { return owned->widget()->windowHandle()->transientParent(); }), mainWindow);
    const QSize output = CallOnQt([] { return QGuiApplication::primaryScreen()->geometry().size(); });
    // The main window is as large as the desktop: the frame, which the
    // toolkit draws there, lies within the size the program gave each window.
    for (const auto& [name, window] : windows) {
      const QSize outer = CallOnQt([&] { return window->widget()->windowHandle()->frameGeometry().size(); });
      EXPECT_EQ(outer, QSize(window->currentSize().w, window->currentSize().h)) << name;
      EXPECT_TRUE(outer.width() <= output.width() && outer.height() <= output.height())
          << name << " is " << outer.width() << "x" << outer.height() << " on an output of " << output.width()
          << "x" << output.height();
    }
    SetAppWindow(previousApp);
    for (const GuiDialogPtr& dialog : {box, record, main}) dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
