// Controls on real windows: masked edits, captions changed from another
// thread, application-modal boxes of two threads.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guipushbutton.h"
#include "runtime/gui/controls/guisle.h"
#include "runtime/gui/controls/guistatic.h"
#include "runtime/gui/guidialog.h"
#include "tests/runtime/gui/harness.h"

namespace rt::gui {
namespace {

using testing::PumpPending;
using testing::RunScenario;
using testing::Type;

using testing::MakeDialog;
using testing::ThreadWindow;

// A masked field has to guard its text on each way out: what it displays, the program's own copy
// call, and the copy and cut keys. The unmasked copy at the end proves that the mark and the
// clipboard work, so the refusals before it come from the mask.
TEST(Controls, AMaskedEditShowsOnlyTheTypedCharactersAndGivesNothingToTheClipboard) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto field = std::make_shared<GuiSle>(Value(dialog->drawingArea), Value(), Point{10, 150}, Size{200, 24});
    field->unreadable = true;
    field->bufferLength = 8;
    ASSERT_TRUE(field->create());
    // The length is given because a std::string built from the literal alone would end at the
    // first zero byte. All 6 bytes fit the buffer of 8, so it is the padding that must be dropped
    // to leave 2 characters.
    field->setData(Value(std::string("pw\0\0\0\0", 6)));  // typed "pw", padded with Chr(0)
    PumpPending();
    auto* edit = CallOnQt([&] { return static_cast<QLineEdit*>(field->widget()); });
    EXPECT_EQ(CallOnQt([&] { return edit->text(); }), "pw");
    EXPECT_EQ(CallOnQt([&] { return edit->displayText().size(); }), 2) << "a mark per typed character";

    // A known text goes in first, so that a copy or cut that got through would show as a change.
    CallOnQt([] { QApplication::clipboard()->setText("before"); });
    // The mark runs from position 1 up to but not including 3, which is both characters of "pw".
    field->setMarked(Value(NewArray({1, 3})));
    EXPECT_FALSE(field->copyMarked());
    SetAppFocus(Value(field));
    PumpPending();
    Type(field, Qt::Key_C, Qt::ControlModifier);
    Type(field, Qt::Key_X, Qt::ControlModifier);
    PumpPending();
    EXPECT_EQ(CallOnQt([] { return QApplication::clipboard()->text(); }), "before");
    EXPECT_EQ(CallOnQt([&] { return edit->text(); }), "pw") << "cut takes nothing away";

    // The field already exists, so the changed flag is followed by configure() to reach the edit.
    field->unreadable = false;  // unmasked, the same text copies
    field->configure();
    field->setMarked(Value(NewArray({1, 3})));
    EXPECT_TRUE(field->copyMarked());
    EXPECT_EQ(CallOnQt([] { return QApplication::clipboard()->text(); }), "pw");
    dialog->destroy();
  });
}

// Each way the text can arrive is checked: before creation, through a later configure(), and by
// setData() on the live edit. The 64 characters, 82 with the addition, stay below both buffer
// lengths, so nothing is cut.
TEST(Controls, AnEditShowsATextWiderThanItselfFromTheFirstCharacter) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    const std::string name = "Northern Inshore Fishing Cooperative of the Eastern Bays Limited";
    auto field = std::make_shared<GuiSle>(Value(dialog->drawingArea), Value(), Point{10, 150}, Size{120, 24});
    field->bufferLength = 300;
    field->setData(Value(name));  // before the edit exists
    ASSERT_TRUE(field->create());
    field->bufferLength = 200;
    field->configure();  // a new longest text
    auto* edit = CallOnQt([&] { return static_cast<QLineEdit*>(field->widget()); });
    // The edit scrolls to keep its cursor in view: at 0 it shows the first character.
    auto cursor = [&] {
      // Pending work is handled first, so the position read is the settled one.
      PumpPending();
      return CallOnQt([&] { return edit->cursorPosition(); });
    };
    EXPECT_EQ(cursor(), 0) << "made with the text, then configured";
    field->setData(Value(name + " (in receivership)"));
    EXPECT_EQ(cursor(), 0) << "the text set again";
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
      // The last pass decides what is checked below: i = 300 gives "Record 300", the colour
      // 16777216 + 300 and, being even, "9.Arial Bold".
      for (int i = 1; i <= 300; ++i) {
        label->setCaption(Value("Record " + std::to_string(i)));
        label->setColorFG(16777216 + i);
        label->setFontCompoundName(i % 2 ? "10.Arial" : "9.Arial Bold");
      }
      done = true;
    });
    while (!done) PumpPending();  // the owner keeps reading and handling its window meanwhile
    // The flag is set just before the thread ends, so it may still be running here; a std::thread
    // destroyed unjoined would end the process. The pump after it handles what the last pass left
    // pending.
    report.join();
    PumpPending();
    EXPECT_EQ(CallOnQt([&] { return static_cast<QLabel*>(label->widget())->text(); }), "Record 300");
    EXPECT_EQ(label->presParam(pp::kForeground).intOr(0), 16777216 + 300);
    EXPECT_EQ(label->presParam(pp::kFont).textOr(""), "9.Arial Bold");
    dialog->destroy();
  });
}

TEST(Controls, TheNewerOfTwoApplicationModalBoxesTakesInputUntilItCloses) {
  RunScenario([] {
    ThreadWindow first, second;
    first.start();
    // Waits until the first window's thread has handed over its dialog, so the older box is modal
    // before the second thread starts.
    GuiDialogPtr older = first.made.get_future().get();
    older->setModalState(2);
    second.start();
    GuiDialogPtr newer = second.made.get_future().get();
    newer->setModalState(2);
    CallOnQt([] {});  // both modal states are in force

    Type(older, Qt::Key_F2);  // blocked: the newer box holds the input
    Type(newer, Qt::Key_F3);
    // The thread is joined before its key list is read, so nothing can still be adding to it.
    second.closeAndJoin(newer);
    EXPECT_EQ(second.keys, std::vector<int>{key::kF1 + 2});

    Type(older, Qt::Key_F4);  // the older takes input again
    first.closeAndJoin(older);
    // F4 alone, kF1 + 3: the F2 typed while the box was blocked was dropped, not kept for later.
    EXPECT_EQ(first.keys, std::vector<int>{key::kF1 + 3});
  });
}

TEST(Controls, AMultiLinePushButtonShowsItsCaptionsPiecesOneUnderTheOther) {
  RunScenario([] {
    GuiDialogPtr dialog = MakeDialog();
    auto button = std::make_shared<GuiPushButton>(Value(dialog->drawingArea), Value(), Point{10, 10}, Size{100, 44});
    // The run of 24 spaces separates the two pieces, and the 12 leading ones must vanish. The "~"
    // comes out as "&", Qt's mark for a shortcut letter.
    const std::string padded = std::string(12, ' ') + "~Print" + std::string(24, ' ') + "Preview";  // as the library pads it
    button->caption = padded;
    button->multiLine = true;
    ASSERT_TRUE(button->create());
    auto text = [&] { return CallOnQt([&] { return static_cast<QPushButton*>(button->widget())->text(); }); };
    EXPECT_EQ(text(), "&Print\nPreview");
    // multiLine is still set here, so the single line comes from the caption having one piece.
    button->setCaption(Value("One line"));
    PumpPending();
    EXPECT_EQ(text(), "One line") << "a caption that fits keeps one line";
    QString png = QDir::current().absoluteFilePath("gui_multiline_button.png");
    // The two-piece caption is put back for the picture; only the saving is checked, not the
    // pixels.
    button->setCaption(Value(padded));
    PumpPending();
    EXPECT_TRUE(CallOnQt([&] { return dialog->widget()->grab().save(png); }));
    dialog->destroy();
  });
}

}  // namespace
}  // namespace rt::gui
