/*
 * Types into, clicks and reads popup windows from a helper thread while the thread that opened
 * them sits in its own loop. Widgets are touched only inside CallOnQt closures, and each closure
 * finds its window anew by title, so no widget pointer is carried from one call to the next. The
 * waits stay on the calling thread and put a short question to Qt at each try. Driver ties this
 * together: one thread runs the script, a second one closes the windows if the driver is not gone
 * in time.
 */
#include "tests/library/popups/popupdriver.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <chrono>

#include "runtime/gui/bridge/qtcall.h"
#include "tests/support/await.h"

namespace popups::testing {
namespace {

using rt::gui::CallOnQt;

// Takes the first visible top-level widget whose title matches exactly, so two shown windows with
// one title are not told apart. It reads widgets directly, so callers must already be inside
// CallOnQt.
QWidget* ShownWindow(const QString& title) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowTitle() == title) return w;
  return nullptr;
}

using rt::testing::AwaitTrue;

// Waits for the focus in the window titled `title`; a failure when it never came.
bool AwaitFocusOrFail(const QString& title) {
  if (AwaitFocusIn(title)) return true;
  // ADD_FAILURE does not stop the script, so callers have to look at the result and skip their
  // input themselves.
  ADD_FAILURE() << "no window titled \"" << title.toStdString() << "\" took the focus within "
                << rt::testing::kPatience.count() << " s";
  return false;
}

// The widget keys for the window go to: the one with the focus inside it, else the window.
QWidget* KeyTarget(QWidget* window) {
  QWidget* focus = QApplication::focusWidget();
  // The focus widget is that of the whole application and may sit in another window; keys then go
  // to the window asked for, not to the focus.
  return focus != nullptr && window->isAncestorOf(focus) ? focus : window;
}

}  // namespace

bool AwaitFocusIn(const QString& title) {
  return AwaitTrue([&] {
    return CallOnQt([&] {
      QWidget* w = ShownWindow(title);
      QWidget* focus = QApplication::focusWidget();
      // isAncestorOf is false for the widget itself, so a window that holds the focus on its own
      // needs the separate test.
      return w != nullptr && focus != nullptr && (w == focus || w->isAncestorOf(focus));
    });
  });
}

bool AwaitFocusOn(const QString& title, const char* className) {
  return AwaitTrue([&] {
    return CallOnQt([&] {
      QWidget* w = ShownWindow(title);
      // Climbs from the focus widget through its parents, so a focus deep inside a compound
      // control counts for that control. The climb stops before the window, whose own class is not
      // compared. inherits() accepts subclasses too.
      for (QWidget* focus = QApplication::focusWidget(); w != nullptr && focus != nullptr && focus != w;
           focus = focus->parentWidget())
        if (focus->inherits(className)) return true;
      return false;
    });
  });
}

void TypeInto(const QString& title, const std::vector<Stroke>& keys) {
  if (AwaitFocusOrFail(title)) TypeIntoShown(title, keys);
}

void TypeIntoShown(const QString& title, const std::vector<Stroke>& keys) {
  // One CallOnQt per stroke: window and focus are looked up again each time, so a key that moves
  // the focus redirects the next one, and strokes left over after the window has closed are
  // dropped silently.
  for (const Stroke& stroke : keys)
    CallOnQt([&] {
      if (QWidget* w = ShownWindow(title)) QTest::keyClick(KeyTarget(w), stroke.key, stroke.modifiers);
    });
}

void TypeTextInto(const QString& title, const QString& text) {
  if (!AwaitFocusOrFail(title)) return;
  // The wait and the typing are separate calls, so the window may have gone in between; then
  // nothing is typed. The target is picked once, and the whole text goes to it.
  CallOnQt([&] {
    if (QWidget* w = ShownWindow(title)) QTest::keyClicks(KeyTarget(w), text);
  });
}

namespace {

// The button captioned `caption` (its "&" marks left out) in the shown window titled `title`.
QPushButton* ShownButton(const QString& title, const QString& caption) {
  QWidget* w = ShownWindow(title);
  // A missing window gives an empty list and so no button. text() returns a copy, so removing the
  // marks leaves the button alone: "&Cancel" is found as "Cancel".
  for (QPushButton* b : w != nullptr ? w->findChildren<QPushButton*>() : QList<QPushButton*>())
    if (b->text().remove('&') == caption) return b;
  return nullptr;
}

void ClickTimes(const QString& title, const QString& caption, int times) {
  if (!AwaitFocusOrFail(title)) return;
  CallOnQt([&] {
    // The button is looked up once and both clicks of a double click go out in the same call, with
    // no wait or new lookup between them.
    if (QPushButton* b = ShownButton(title, caption))
      for (int i = 0; i < times; ++i) QTest::mouseClick(b, Qt::LeftButton);
  });
}

}  // namespace

void ClickButton(const QString& title, const QString& caption) { ClickTimes(title, caption, 1); }

void DoubleClickButton(const QString& title, const QString& caption) { ClickTimes(title, caption, 2); }

void ClickButtonAndAwaitFocusOn(const QString& title, const QString& caption, const char* focusClass) {
  ClickButton(title, caption);
  // The click may reach the program before the button sees it, so the focus
  // can be where it ends up before the action ran: give the action its time.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  AwaitFocusOn(title, focusClass);
}

QImage ButtonEdge(const QString& title, const QString& caption) {
  constexpr int kEdge = 4;  // pixels: frame and focus mark, short of the caption
  return CallOnQt([&] {
    QPushButton* b = ShownButton(title, caption);
    if (b == nullptr) return QImage();
    QImage picture = b->grab().toImage();
    // Blackens all but a ring of 4 pixels: in an 80 x 24 picture the filled part is 72 x 16,
    // starting at (4, 4). The painter is a temporary, so painting has ended before the picture is
    // returned.
    QPainter(&picture).fillRect(picture.rect().adjusted(kEdge, kEdge, -kEdge, -kEdge), Qt::black);
    return picture;
  });
}

bool AwaitFocusOnButton(const QString& title, const QString& caption) {
  return AwaitTrue([&] {
    return CallOnQt([&] {
      QPushButton* b = ShownButton(title, caption);
      return b != nullptr && b->hasFocus();
    });
  });
}

bool SaveShot(const QString& title, const QString& file) {
  if (!AwaitFocusIn(title)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // lets the controls' own queued work land
  return CallOnQt([&] {
    QWidget* w = ShownWindow(title);
    // save() takes the format from the file's suffix; a failed write gives false, just as a
    // missing window does.
    return w != nullptr && w->grab().save(QDir::current().absoluteFilePath(file));
  });
}

int ShownWidth(const QString& title) {
  if (!AwaitFocusIn(title)) return 0;
  return CallOnQt([&] {
    QWidget* w = ShownWindow(title);
    return w != nullptr ? w->width() : 0;
  });
}

bool IsShown(const QString& title) {
  return CallOnQt([&] { return ShownWindow(title) != nullptr; });
}

bool ShowsText(const QString& title, const QString& text) {
  return CallOnQt([&] {
    QWidget* w = ShownWindow(title);
    // The text is read as a Qt property, so labels, fields and buttons need no casts; a widget
    // without one yields an empty string. Only the widget's side is trimmed and freed of "&", so
    // `text` must come without either.
    for (const QWidget* child : w != nullptr ? w->findChildren<QWidget*>() : QList<QWidget*>())
      if (child->isVisible() && child->property("text").toString().remove('&').trimmed() == text) return true;
    return false;
  });
}

namespace {

QPlainTextEdit* ShownText(const QString& title) {
  QWidget* w = ShownWindow(title);
  return w != nullptr ? w->findChild<QPlainTextEdit*>() : nullptr;
}

}  // namespace

QString LastShownLine(const QString& title) {
  return CallOnQt([&] {
    QPlainTextEdit* edit = ShownText(title);
    if (edit == nullptr) return QString();
    const int height = edit->viewport()->height();
    // From the bottom of the view up to the first line that shows whole.
    for (int y = height - 1; y >= 0; --y) {
      const QTextCursor at = edit->cursorForPosition(QPoint(4, y));
      // A line cut off at the bottom is passed over: in a view 100 high with lines of 15, the
      // seventh spans 90 to 104 and is refused, the sixth ends at 89 and is taken. The result is
      // the text of the whole block, even where it wraps.
      if (edit->cursorRect(at).bottom() < height && !at.block().text().isEmpty()) return at.block().text();
    }
    return QString();
  });
}

void ScrollTextToEnd(const QString& title) {
  CallOnQt([&] {
    if (QPlainTextEdit* edit = ShownText(title)) edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->maximum());
  });
}

void ClickText(const QString& title) {
  if (!AwaitFocusOrFail(title)) return;
  CallOnQt([&] {
    // The viewport, not the edit itself, receives the mouse events of a scrolling text widget.
    if (QPlainTextEdit* edit = ShownText(title)) QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
  });
}

// Members are built in the order the class declares them, so the mutex, the condition and the flag
// exist before the watchdog starts to use them. The threads must stay declared last.
Driver::Driver(std::function<void()> script) : thread_(std::move(script)), watchdog_([this] { watch(); }) {}

Driver::~Driver() {
  {
    // Setting the flag under the mutex keeps the watchdog from missing the notification between
    // testing the flag and going to sleep.
    std::lock_guard lock(mutex_);
    left_ = true;
  }
  leaving_.notify_all();
  watchdog_.join();
  // Waits for the script to return, so whatever the script captures by reference must be declared
  // before the driver.
  thread_.join();
}

void Driver::watch() {
  // Longer than any one wait of a script, so that a script fails by its own
  // wait first and says what did not come.
  constexpr auto kLimit = 4 * rt::testing::kPatience;
  std::unique_lock lock(mutex_);
  // Returns the flag's value, not whether time ran out: true means the driver is leaving and
  // nothing has to be closed.
  if (leaving_.wait_for(lock, kLimit, [this] { return left_; })) return;
  ADD_FAILURE() << "a popup still waits " << kLimit.count() << " s after its driver started: closing every window";
  do {
    // The mutex is free while the windows close, so the destructor can set its flag meanwhile;
    // wait_for below needs it held again.
    lock.unlock();
    CallOnQt([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->close();
    });
    lock.lock();
  } while (!leaving_.wait_for(lock, std::chrono::milliseconds(200), [this] { return left_; }));
}

bool AwaitShownText(const QString& title, const QString& text) {
  return AwaitTrue([&] { return ShowsText(title, text); });
}

}  // namespace popups::testing
