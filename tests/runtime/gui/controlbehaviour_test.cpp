// Controls on real windows: masked edits, captions changed from another
// thread, application-modal boxes of two threads.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::PumpUntil;
using testing::RunScenario;
using testing::Type;

GuiDialogPtr MakeDialog() {
  auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), Point{100, 100}, Size{320, 200});
  dialog->title = "Controls";
  EXPECT_TRUE(dialog->create());
  return dialog;
}

Value Recorder(std::vector<int>& log) {
  return NewBlock([&log](ValueList& args) {
    log.push_back(args[0].intOr(0));
    return Value();
  });
}

TEST(Controls, AMaskedEditShowsOnlyTheTypedCharactersAndGivesNothingToTheClipboard) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto field = std::make_shared<GuiSle>(Value(dialog->drawingArea), Value(), Point{10, 150}, Size{200, 24});
    field->unreadable = true;
    field->bufferLength = 8;
    ASSERT_TRUE(field->create());
    field->setData(Value(std::string("pw\0\0\0\0", 6)));  // typed "pw", padded with Chr(0)
    PumpPending();
    auto* edit = CallOnQt([&] { return static_cast<QLineEdit*>(field->widget()); });
    EXPECT_EQ(CallOnQt([&] { return edit->text(); }), "pw");
    EXPECT_EQ(CallOnQt([&] { return edit->displayText().size(); }), 2) << "a mark per typed character";

    CallOnQt([] { QApplication::clipboard()->setText("before"); });
    field->setMarked(Value(NewArray({1, 3})));
    EXPECT_FALSE(field->copyMarked());
    SetAppFocus(Value(field));
    PumpPending();
    Type(field, Qt::Key_C, Qt::ControlModifier);
    Type(field, Qt::Key_X, Qt::ControlModifier);
    PumpPending();
    EXPECT_EQ(CallOnQt([] { return QApplication::clipboard()->text(); }), "before");
    EXPECT_EQ(CallOnQt([&] { return edit->text(); }), "pw") << "cut takes nothing away";

    field->unreadable = false;  // unmasked, the same text copies
    field->configure();
    field->setMarked(Value(NewArray({1, 3})));
    EXPECT_TRUE(field->copyMarked());
    EXPECT_EQ(CallOnQt([] { return QApplication::clipboard()->text(); }), "pw");
    dialog->destroy();
  });
}

TEST(Controls, AnotherThreadSetsCaptionsColoursAndFontsOfAStatic) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto label = std::make_shared<GuiStatic>(Value(dialog->drawingArea), Value(), Point{10, 100}, Size{200, 24});
    ASSERT_TRUE(label->create());
    std::atomic<bool> done{false};
    std::thread report([&] {  // the report thread writes its dialog's texts
      for (int i = 1; i <= 300; ++i) {
        label->setCaption(Value("Record " + std::to_string(i)));
        label->setColorFG(16777216 + i);
        label->setFontCompoundName(i % 2 ? "10.Arial" : "9.Arial Bold");
      }
      done = true;
    });
    while (!done) PumpPending();  // the owner keeps reading and handling its window meanwhile
    report.join();
    PumpPending();
    EXPECT_EQ(CallOnQt([&] { return static_cast<QLabel*>(label->widget())->text(); }), "Record 300");
    EXPECT_EQ(label->presParam(pp::kForeground).intOr(0), 16777216 + 300);
    EXPECT_EQ(label->presParam(pp::kFont).textOr(""), "9.Arial Bold");
    dialog->destroy();
  });
}

// A dialog in a runtime thread of its own, recording its keys until closed.
struct ThreadDialog {
  std::promise<GuiDialogPtr> made;
  std::vector<int> keys;
  std::mutex mutex;
  std::thread thread;

  void start() {
    thread = std::thread([this] {
      GuiDialogPtr dialog = MakeDialog();
      bool closed = false;
      dialog->onKeyboard = NewBlock([this](ValueList& args) {
        std::lock_guard lock(mutex);
        keys.push_back(args[0].intOr(0));
        return Value();
      });
      dialog->onClose = NewBlock([&](ValueList&) {
        closed = true;
        return Value();
      });
      made.set_value(dialog);
      while (!closed) {
        Value mp1, mp2, target;
        int event = AppEvent(mp1, mp2, target);
        if (auto w = AsWindow(target)) w->handleEvent(event, mp1, mp2);
      }
      dialog->destroy();
    });
  }
  std::vector<int> seen() {
    std::lock_guard lock(mutex);
    return keys;
  }
};

TEST(Controls, TheNewerOfTwoApplicationModalBoxesTakesInputUntilItCloses) {
  RunScenario([] {
    ThreadDialog first, second;
    first.start();
    GuiDialogPtr older = first.made.get_future().get();
    older->setModalState(2);
    second.start();
    GuiDialogPtr newer = second.made.get_future().get();
    newer->setModalState(2);
    auto sync = [] { CallOnQt([] {}); };
    sync();

    Type(older, Qt::Key_F2);  // blocked: the newer box holds the input
    Type(newer, Qt::Key_F3);
    sync();
    EXPECT_TRUE(PumpUntil([&] { return second.seen() == std::vector<int>{key::kF1 + 2}; }));

    CallOnQt([&] { newer->widget()->close(); });  // the newer box closes
    second.thread.join();
    Type(older, Qt::Key_F4);  // the older takes input again
    EXPECT_TRUE(PumpUntil([&] { return !first.seen().empty(); }));
    EXPECT_EQ(first.seen(), std::vector<int>{key::kF1 + 3});
    CallOnQt([&] { older->widget()->close(); });
    first.thread.join();
  });
}

}  // namespace
}  // namespace rt::gui
