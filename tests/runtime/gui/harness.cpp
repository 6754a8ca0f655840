#include "tests/runtime/gui/harness.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QMenu>
#include <QMimeData>

#include "runtime/gui/bridge/eventloop.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/program.h"
#include "tests/support/await.h"

namespace rt::gui::testing {
namespace {

void ensureApplication() {
  static int argc = 1;
  static char name[] = "test_gui";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() == nullptr) new QApplication(argc, argv);  // lives for the whole test program
}

// Qt's side of every event this thread posted is handled once a call queued
// after them has run.
void syncWithQt() { CallOnQt([] {}); }

}  // namespace

void RunScenario(std::function<void()> scenario) {
  ensureApplication();
  RunProgram(std::move(scenario));
}

QMessageBox* ShownMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) return box;
  return nullptr;
}

namespace {

// Where the keyboard types into `window` now: a popup that shows takes the
// keys, as its grab does on a real display; else the window's focus. Qt thread.
QWidget* KeyTarget(const std::shared_ptr<Window>& window) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
  QWidget* w = window->widget();
  QWidget* focus = QApplication::focusWidget();
  if (focus != nullptr && w != nullptr && w->isAncestorOf(focus)) w = focus;
  return w;
}

}  // namespace

void Type(const std::shared_ptr<Window>& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  CallOnQt([&] {
    if (QWidget* w = KeyTarget(window)) QTest::keyClick(w, key, modifiers);
  });
}

void TypeText(const std::shared_ptr<Window>& window, const QString& text) {
  CallOnQt([&] {
    if (QWidget* w = KeyTarget(window)) QTest::keyClicks(w, text);
  });
}

void TypeCharacters(const std::shared_ptr<Window>& window, const QString& text) {
  CallOnQt([&] {
    QWidget* w = KeyTarget(window);
    if (!w) return;
    for (const uint character : text.toUcs4()) {
      const QString typed = QString::fromUcs4(reinterpret_cast<const char32_t*>(&character), 1);
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, typed, Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, typed, Qt::NoModifier);
    }
  });
}

void PutOnClipboard(const QString& text) {
  CallOnQt([&] { QApplication::clipboard()->setText(text); });
}

namespace {

// The widget of the window's edit under its middle, and that middle. Qt thread.
std::pair<QWidget*, QPoint> EditMiddle(const std::shared_ptr<Window>& window) {
  QWidget* edit = window->widget();
  QWidget* under = edit->childAt(edit->rect().center());
  QWidget* target = under != nullptr ? under : edit;
  return {target, target->rect().center()};
}

}  // namespace

void CommitInputMethodText(const std::shared_ptr<Window>& window, const QString& text, int replacedFrom,
                           int replacedLength) {
  CallOnQt([&] {
    QInputMethodEvent commit;
    commit.setCommitString(text, replacedFrom, replacedLength);
    QApplication::sendEvent(window->widget(), &commit);
  });
}

namespace {

// Drags `text` over `target` to `at` and drops it there, offered as a copy
// or a move; true when every step was taken as a copy. Qt thread.
bool DropOn(QWidget* target, QPoint at, const QString& text) {
  QMimeData data;
  data.setText(text);
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
  // Sent offered as a move: taken, it must have been made a copy.
  const auto offer = [&](QDropEvent& e) {
    e.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(target, &e);
    return e.isAccepted() && e.dropAction() == Qt::CopyAction;
  };
  QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  if (!offer(enter)) return false;
  QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  if (!offer(move)) return false;
  QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
  return offer(drop);
}

}  // namespace

bool DropText(const std::shared_ptr<Window>& window, const QString& text) {
  return CallOnQt([&] {
    const auto [target, at] = EditMiddle(window);
    return DropOn(target, at, text);
  });
}

namespace {

// The widget of the window's edit and the point in it nearest before
// character `at` (from 0) of its text; a null widget when there is none. Qt thread.
std::pair<QWidget*, QPoint> EditPlace(const std::shared_ptr<Window>& window, int at) {
  QWidget* edit = window->widget();
  if (auto* line = qobject_cast<QLineEdit*>(edit)) {
    // The first point whose nearest place is `at`.
    const int y = line->height() / 2;
    for (int x = 0; x < line->width(); ++x)
      if (line->cursorPositionAt(QPoint(x, y)) == at) return {line, QPoint(x, y)};
    return {nullptr, QPoint()};
  }
  auto* plain = qobject_cast<QPlainTextEdit*>(edit);
  if (plain == nullptr) return {nullptr, QPoint()};
  QTextCursor cursor(plain->document());
  cursor.setPosition(at);
  return {plain->viewport(), plain->cursorRect(cursor).center()};
}

// Pastes `text` as the X primary selection with a middle click at `at` of `target`. Qt thread.
void MiddleClickOn(QWidget* target, QPoint at, const QString& text) {
  QApplication::clipboard()->setText(text, QClipboard::Selection);
  QTest::mouseClick(target, Qt::MiddleButton, Qt::NoModifier, at);
}

}  // namespace

bool DropTextAt(const std::shared_ptr<Window>& window, const QString& text, int at) {
  return CallOnQt([&] {
    const auto [target, point] = EditPlace(window, at);
    return target != nullptr && DropOn(target, point, text);
  });
}

void MiddleClickPaste(const std::shared_ptr<Window>& window, const QString& text) {
  CallOnQt([&] {
    const auto [target, at] = EditMiddle(window);
    MiddleClickOn(target, at, text);
  });
}

bool MiddleClickPasteAt(const std::shared_ptr<Window>& window, const QString& text, int at) {
  return CallOnQt([&] {
    const auto [target, point] = EditPlace(window, at);
    if (target != nullptr) MiddleClickOn(target, point, text);
    return target != nullptr;
  });
}

void HideControlNotes() {
  CallOnQt([] {
    for (QWidget* window : QApplication::topLevelWidgets())
      for (QLabel* note : window->findChildren<QLabel*>("rtControlNote")) note->hide();
  });
}

bool ChooseFromOwnMenu(const std::shared_ptr<Window>& window, const QString& caption) {
  const auto active = [&] { return CallOnQt([&] { return window->widget()->isActiveWindow(); }); };
  const bool wasActive = active();
  const bool chosen = CallOnQt([&] {
    const auto [target, at] = EditMiddle(window);
    QContextMenuEvent open(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &open);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr) return false;
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
      if (action->text().startsWith(caption) && action->isEnabled()) chosen = action;
    if (chosen != nullptr) chosen->trigger();
    menu->close();
    return chosen != nullptr;
  });
  // A desktop leaves the keys with the window once its menu closes; the
  // offscreen platform leaves them with no window, so they are given back.
  if (wasActive) {
    CallOnQt([&] {
      if (QApplication::activeWindow() == nullptr) window->widget()->activateWindow();
    });
    EXPECT_TRUE(rt::testing::AwaitTrue(active)) << "the window did not get the keys back from its menu";
  }
  return chosen;
}

bool PumpUntil(const std::function<bool()>& done) {
  constexpr int kQuietHundredths = 300;  // give up after 3 s without events
  // The scenario's thread plays the program's: this is its main loop.
  return DispatchMainLoop([&done](int) { return done(); }, Value(kQuietHundredths));
}

void PumpPending() {
  syncWithQt();
  while (NextAppEvent() != 0) {
    Value mp1, mp2, target;
    int number = AppEvent(mp1, mp2, target, Value(0));
    DispatchEvent(number, mp1, mp2, target);
    syncWithQt();
  }
}

GuiDialogPtr MakeDialog(Size size, Point pos) {
  auto dialog = std::make_shared<GuiDialog>(AppDesktop(), Value(), pos, size);
  dialog->title = "Test";
  EXPECT_TRUE(dialog->create());
  return dialog;
}

Value Recorder(std::vector<int>& log) {
  return NewBlock([&log](ValueList& args) {
    log.push_back(args.empty() ? 0 : args[0].intOr(0));
    return Value();
  });
}

void ThreadWindow::start() {
  thread = std::thread([this] {
    GuiDialogPtr dialog = MakeDialog();
    bool closed = false;
    dialog->onKeyboard = Recorder(keys);
    dialog->onClose = NewBlock([&](ValueList&) {
      closed = true;
      return Value();
    });
    made.set_value(dialog);
    while (!closed) {
      Value mp1, mp2, target;
      int event = AppEvent(mp1, mp2, target);
      DispatchEvent(event, mp1, mp2, target);
    }
    dialog->destroy();
  });
}

void ThreadWindow::closeAndJoin(const GuiDialogPtr& dialog) {
  CallOnQt([&] { dialog->widget()->close(); });
  thread.join();
}

}  // namespace rt::gui::testing

// Under AddressSanitizer: fontconfig keeps caches for the life of the
// process, which the leak checker would report at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
