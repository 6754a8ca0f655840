#pragma once
// Scenario harness for the window runtime: the test's main thread runs the
// Qt loop while a scenario runs in a runtime thread, as in the program.

#include <QMessageBox>
#include <QWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/window.h"

namespace rt::gui::testing {

// Runs `scenario` in a new runtime thread and the Qt loop in the calling
// (main) thread until the scenario returns.
void RunScenario(std::function<void()> scenario);

// Presses and releases `key` on the window's widget (or on the widget that
// has the focus inside it) through Qt, as a user would. Scenario thread.
void Type(const std::shared_ptr<Window>& window, Qt::Key key,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void TypeText(const std::shared_ptr<Window>& window, const QString& text);
// Types each character of `text`, whatever its script, as a key press that
// gives that character (as a keyboard layout or xdotool gives one with no key
// of its own), into the widget TypeText types into. Scenario thread.
void TypeCharacters(const std::shared_ptr<Window>& window, const QString& text);
// Puts `text` on the clipboard as another program would. Scenario thread.
void PutOnClipboard(const QString& text);

// Text given to the window's native edit without a key, as Qt hands it
// over, at the middle of the edit (of its viewport, in a scrolled one).
// Scenario thread.
// An input method commits `text` (a compose key's, IBus's), in place of the
// `replacedLength` characters from `replacedFrom` (from the caret); an
// empty `text` with a replacement is the method's deletion.
void CommitInputMethodText(const std::shared_ptr<Window>& window, const QString& text, int replacedFrom = 0,
                           int replacedLength = 0);
// `text` dragged from another program, offered as a copy or a move (a move
// by default, as a drag without Ctrl), and dropped; true when the edit took
// the drag as a copy (it then got the drop too). DropTextAt drops it just
// before character `at` (from 0) of the edit's text.
bool DropText(const std::shared_ptr<Window>& window, const QString& text);
bool DropTextAt(const std::shared_ptr<Window>& window, const QString& text, int at);
// `text` is the X primary selection, and a middle click pastes it;
// MiddleClickPasteAt clicks just before character `at` (from 0), as DropTextAt drops.
void MiddleClickPaste(const std::shared_ptr<Window>& window, const QString& text);
bool MiddleClickPasteAt(const std::shared_ptr<Window>& window, const QString& text, int at);
// Hides every note shown over a control (rt::gui::ShowControlNote), so that
// the next one to show is a new one. Scenario thread.
void HideControlNotes();
// Right-clicks the edit and chooses the item of its own menu whose caption
// starts with `caption` ("&Paste"); false when no such menu or item shows.
bool ChooseFromOwnMenu(const std::shared_ptr<Window>& window, const QString& caption);

// Fetches and dispatches the running thread's events until `done` holds or
// no event came for a while (a safety net against hangs, not a timing
// check). Returns whether `done` held.
bool PumpUntil(const std::function<bool()>& done);
// Dispatches every event that is already pending, waiting briefly for events
// still on their way from the Qt thread.
void PumpPending();

// A dialog on the desktop, created.
GuiDialogPtr MakeDialog(Size size = {320, 200}, Point pos = {100, 100});
// A control of class T in the dialog's drawing area, created.
template <class T>
std::shared_ptr<T> MakeControl(const GuiDialogPtr& dialog, Point pos, Size size) {
  auto control = std::make_shared<T>(Value(dialog->drawingArea), Value(), pos, size);
  EXPECT_TRUE(control->create());
  return control;
}
// The runtime's message box (ConfirmBox) that shows, or null. Qt thread.
QMessageBox* ShownMessageBox();

// A slot that appends its first argument (a key, a state) to `log`.
Value Recorder(std::vector<int>& log);

// A window in its own runtime thread with its own loop, which ends when the
// window is closed. Its keys are read once the thread has ended.
struct ThreadWindow {
  std::promise<GuiDialogPtr> made;
  std::vector<int> keys;
  std::thread thread;

  void start();
  // Asks the window to close as the user would and waits for its thread.
  void closeAndJoin(const GuiDialogPtr& dialog);
};

}  // namespace rt::gui::testing
