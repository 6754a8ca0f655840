// Windows and the threads that make them: a thread's windows end with it,
// the modal state leaves its own thread's later windows usable, and no
// window's destructor runs in the Qt thread.

#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/window_qt.h"
#include "runtime/gui/bridge/keys.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;
using testing::Type;

// A dialog whose keys are written down.
struct KeyedDialog {
  GuiDialogPtr dialog;
  std::vector<int> keys;

  // With `modalFirst` the modal state is set before the native window exists.
  explicit KeyedDialog(bool modalFirst = false) {
    dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{320, 200});
    if (modalFirst) dialog->setModalState(2);
    EXPECT_TRUE(dialog->create());
    dialog->onKeyboard = NewBlock([this](ValueList& args) {
      keys.push_back(args.at(0).intOr(0));
      return Value();
    });
  }
  // The keys the dialog got after `key` was typed on it.
  std::vector<int> typed(Qt::Key key) {
    Type(dialog, key);
    PumpPending();
    return std::exchange(keys, {});
  }
};

TEST(ThreadEnd, AThreadThatEndsTakesItsWindowsAndTheirModalStateWithIt) {
  RunScenario([] {
    KeyedDialog main;
    GuiDialogPtr leftBehind;
    Thread worker;
    ASSERT_TRUE(worker.start([&] {
      leftBehind = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{50, 50}, Size{200, 100});
      leftBehind->create();
      leftBehind->setModalState(2);
    }));
    ASSERT_TRUE(worker.wait());
    EXPECT_EQ(leftBehind->status(), kNotCreated);
    EXPECT_TRUE(CallOnQt([&] { return leftBehind->widget() == nullptr; }));
    EXPECT_EQ(main.typed(Qt::Key_F1), std::vector<int>{key::kF1}) << "the modal state went with the thread";
    main.dialog->destroy();
  });
}

TEST(ThreadEnd, TheModalWindowsOwnThreadKeepsTheWindowsItOpensAfterwardsUsable) {
  RunScenario([] {
    KeyedDialog earlier;
    KeyedDialog modal;
    modal.dialog->setModalState(2);
    KeyedDialog popup;
    EXPECT_EQ(popup.typed(Qt::Key_F2), std::vector<int>{key::kF1 + 1});
    EXPECT_TRUE(earlier.typed(Qt::Key_F3).empty()) << "a window from before the modal state is blocked";
    EXPECT_EQ(modal.typed(Qt::Key_F4), std::vector<int>{key::kF1 + 3});

    KeyedDialog modalFromTheStart(true);
    EXPECT_TRUE(modal.typed(Qt::Key_F5).empty()) << "a modal state set before create() holds";
    EXPECT_EQ(modalFromTheStart.typed(Qt::Key_F6), std::vector<int>{key::kF1 + 5});
    for (auto* d : {&modalFromTheStart, &popup, &modal, &earlier}) d->dialog->destroy();
  });
}

// A dialog that notes the thread its release runs in.
class ReleaseNoting : public GuiDialog {
 public:
  using GuiDialog::GuiDialog;
  std::atomic<std::thread::id> releasedIn{};

 protected:
  void released() override {
    releasedIn = std::this_thread::get_id();
    GuiDialog::released();
  }
};

// The main window's end walks into its children; one that another thread
// owns is in use there (a status bar's text being set as that thread ends).
TEST(ThreadEnd, AChildWindowAnotherThreadOwnsIsReleasedByThatThreadWhenItsParentGoes) {
  RunScenario([] {
    GuiDialogPtr main = testing::MakeDialog({400, 300});
    std::promise<std::shared_ptr<ReleaseNoting>> made;
    std::promise<void> parentGone;
    std::shared_future<void> parentGoneSeen = parentGone.get_future().share();
    std::thread::id workerId;
    Thread worker;
    ASSERT_TRUE(worker.start([&] {
      workerId = std::this_thread::get_id();
      auto child = std::make_shared<ReleaseNoting>(Value(main->drawingArea), Value(), Point{20, 20}, Size{200, 150});
      EXPECT_TRUE(child->create());
      made.set_value(child);
      parentGoneSeen.wait();
      NextAppEvent();  // the thread looks at its queue
    }));
    std::shared_ptr<ReleaseNoting> child = made.get_future().get();
    main->destroy();
    EXPECT_NE(child->releasedIn.load(), std::this_thread::get_id()) << "released by the parent's thread";
    parentGone.set_value();
    ASSERT_TRUE(worker.wait(1000));
    EXPECT_EQ(child->releasedIn.load(), workerId);
    EXPECT_EQ(child->status(), kNotCreated);
    EXPECT_EQ(child->drawingArea, nullptr);
  });
}

// A bare window that notes the thread its destructor runs in and can hold
// the Qt thread inside one of its widget operations.
class Probe : public Window {
 public:
  explicit Probe(std::thread::id& diedIn) : Window(Value(), Value(), {0, 0}, {50, 50}, Value(), false), diedIn_(diedIn) {}
  ~Probe() override { diedIn_ = std::this_thread::get_id(); }
  std::string className() const override { return "Probe"; }

  // Runs a widget operation that tells `entered` and waits for `release`.
  void holdQt(std::shared_ptr<std::promise<void>> entered, std::shared_future<void> release) {
    widgetOp([entered, release](QWidget*) {
      entered->set_value();
      release.wait();
    });
  }

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override { return new QWidget(parentWidget); }

 private:
  std::thread::id& diedIn_;
};

TEST(ThreadEnd, AWindowsLastReferenceDroppedWhileTheQtThreadUsesItGoesBackToItsThread) {
  RunScenario([] {
    std::thread::id diedIn;
    auto probe = std::make_shared<Probe>(diedIn);
    ASSERT_TRUE(probe->create());
    auto entered = std::make_shared<std::promise<void>>();
    std::promise<void> release;
    probe->holdQt(entered, release.get_future().share());
    entered->get_future().wait();
    probe.reset();  // the Qt thread now holds the only reference
    release.set_value();
    CallOnQt([] {});  // the operation has ended
    PumpPending();
    EXPECT_EQ(diedIn, std::this_thread::get_id());
  });
}

}  // namespace
}  // namespace rt::gui
