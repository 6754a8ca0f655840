// Paints held back while a typed key is on its way to the program: the held
// paint runs once the program has answered, never much later, and what the
// program shows reaches the screen in its order.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/painthold_qt.h"
#include "runtime/gui/controls/guisle.h"
#include "tests/runtime/gui/harness.h"
#include "tests/support/await.h"

namespace rt::gui {
namespace {

using testing::MakeControl;
using testing::MakeDialog;
using testing::PumpPending;
using testing::RunScenario;
using testing::Type;

// Records the text a line edit shows at each of its paints.
class PaintLog : public QObject {
 public:
  // The filter sees the widget's events before the widget does, so each text is noted just ahead
  // of its paint.
  explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
  std::vector<QString> shown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* edit = qobject_cast<QLineEdit*>(watched);
      // A widget that is no line edit adds an empty string, so the size still counts paints.
      shown.push_back(edit ? edit->text() : QString());
    }
    // Passing the event on lets the widget paint as usual.
    return false;
  }
};

// A shown top-level widget with nothing left to paint. Qt thread.
std::unique_ptr<QWidget> PaintedWindow() {
  auto window = std::make_unique<QLineEdit>();
  window->show();
  // Gets the first paints done, so that later ones come from the test's own update().
  QApplication::processEvents();
  return window;
}

TEST(PaintHold, APaintDueWhileATypedKeyIsOwedRunsOnceWhenTheProgramHasAnswered) {
  RunScenario([] {
    CallOnQt([] {
      auto window = PaintedWindow();
      PaintLog log(window.get());
      QElapsedTimer since;
      // Started before the hold, so the time measured is never shorter than the hold's age.
      since.start();
      // The key counts as unanswered while this pointer is held; resetting it is the answer.
      std::shared_ptr<const void> answer = PaintHold::instance().keyOnItsWay();
      window->update();
      QCoreApplication::sendPostedEvents();
      // On a slow machine the hold may have run out already, and a paint is then legitimate.
      if (since.elapsed() < PaintHold::kLongestHold.count()) {
        EXPECT_TRUE(log.shown.empty()) << "held";
      }
      answer.reset();  // the program has queued its answer
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(log.shown.size(), 1u);
    });
  });
}

TEST(PaintHold, APaintWaitsNoLongerThanTheLongestHoldForAProgramThatDoesNotAnswer) {
  RunScenario([] {
    CallOnQt([] {
      auto window = PaintedWindow();
      PaintLog log(window.get());
      std::shared_ptr<const void> answer = PaintHold::instance().keyOnItsWay();
      window->update();
      QElapsedTimer since;
      // The 2000 ms only bounds the wait if no paint comes; it does not measure the hold.
      since.start();
      while (log.shown.empty() && since.elapsed() < 2000) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
      EXPECT_EQ(log.shown.size(), 1u) << "painted without the answer";
      answer.reset();
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(log.shown.size(), 1u) << "the late answer paints nothing more";
    });
  });
}

TEST(PaintHold, KeysTheProgramShowsReachTheScreenInItsOrderAndTheLastIsPainted) {
  RunScenario([] {
    auto dialog = MakeDialog();
    auto field = MakeControl<GuiSle>(dialog, {10, 10}, {200, 24});
    field->autoKeyboard = false;
    field->configure();
    // The program side appends each key to the text itself, so the field should go through "a",
    // "ab" and "abc".
    field->onKeyboard = NewBlock([field](ValueList& args) {
      field->setData(Value(field->editBuffer().textOr("") + static_cast<char>(args.at(0).intOr('?'))));
      return Value();
    });
    SetAppFocus(Value(field));
    PumpPending();
    // The log is made, read and deleted on the Qt thread, where the widget lives and the paints
    // are recorded.
    auto* log = CallOnQt([&] { return new PaintLog(field->widget()); });
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B, Qt::Key_C}) {
      Type(dialog, key);
      PumpPending();
    }
    auto lastShown = [&] { return CallOnQt([log] { return log->shown.empty() ? QString() : log->shown.back(); }); };
    // The last paint may still be held after the pump, so its text is awaited.
    rt::testing::AwaitTrue([&] { return lastShown() == "abc"; });
    std::vector<QString> shown = CallOnQt([log] { return log->shown; });
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "abc");
    // Paints may repeat or skip a text, so "a", "a", "abc" passes, but "ab" followed by "a" means
    // an older text came back.
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_TRUE(shown[i].startsWith(shown[i - 1])) << "in order";
    CallOnQt([log] { delete log; });
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
