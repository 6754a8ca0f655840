#pragma once
// Drives a popup from outside while the thread that opened it waits in the
// popup's own loop: a helper thread waits until the popup's window is shown
// and holds the focus, then types into it through Qt as a user would, or
// takes its picture.

#include <QImage>
#include <QString>
#include <Qt>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace popups::testing {

struct Stroke {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Waits (within the tests' patience, tests/support/await.h) until a shown
// top-level window titled `title` holds the focus. False when none came.
bool AwaitFocusIn(const QString& title);
// Waits (within the tests' patience) until the focus in the shown window
// titled `title` is on a widget of class `className` (or inside one). False when it never came.
bool AwaitFocusOn(const QString& title, const char* className);
// Clicks like ClickButton, then gives the program time to act on the click
// and waits until the focus is back on a widget of class `focusClass`: a
// button's action drops the input still waiting, so nothing may be typed
// before it has run.
void ClickButtonAndAwaitFocusOn(const QString& title, const QString& caption, const char* focusClass);
// Waits for the window, then types `keys` into the widget that has the
// focus in it (the window itself when none).
void TypeInto(const QString& title, const std::vector<Stroke>& keys);
// Types `keys` into the shown window titled `title` at once, whether or not
// it holds the focus (to show that a window behind a modal one takes none).
void TypeIntoShown(const QString& title, const std::vector<Stroke>& keys);
// Types `text` the same way as TypeInto.
void TypeTextInto(const QString& title, const QString& text);
// Clicks the left mouse button on the button captioned `caption` of the window.
void ClickButton(const QString& title, const QString& caption);
// Double-clicks the button captioned `caption`: its second activation comes
// after the first has ended the box.
void DoubleClickButton(const QString& title, const QString& caption);
// Waits for the window and saves its picture as `file` in the current folder.
bool SaveShot(const QString& title, const QString& file);
// The width in pixels of the shown window titled `title` (0: none), once it holds the focus.
int ShownWidth(const QString& title);
// True while a shown top-level window titled `title` exists.
bool IsShown(const QString& title);
// True when a visible widget of a shown window titled `title` (a line, a
// field, a button without its "&") shows `text`, blanks around it aside.
bool ShowsText(const QString& title, const QString& text);
// Waits (within the tests' patience) until ShowsText holds. False when it
// never did.
bool AwaitShownText(const QString& title, const QString& text);

// The last line the multi-line text of the shown window titled `title`
// shows whole, empty lines aside, as the text is scrolled now; "" when the
// window or its text is not there.
QString LastShownLine(const QString& title);
// Scrolls that text to its end, as the user dragging its bar to the bottom.
void ScrollTextToEnd(const QString& title);
// The picture of the edge of the button captioned `caption` (its "&" marks
// left out) in the window titled `title`, as it draws now: its outer pixels
// all round, where a focus mark shows, the caption blanked. Null when there
// is no such button.
QImage ButtonEdge(const QString& title, const QString& caption);
// Waits until the button captioned `caption` there has the focus.
bool AwaitFocusOnButton(const QString& title, const QString& caption);

// Waits for the window and clicks into that text, as a user who copies rows
// from it does.
void ClickText(const QString& title);

// Runs `script` in a thread of its own and joins it when it goes out of
// scope. A popup still waiting four times the tests' patience after the
// driver started (its script gave up, or a key went astray) is a failure: every shown window is then
// closed, again and again until the driver goes, so that the popups end
// as cancelled and the test ends instead of hanging.
class Driver {
 public:
  explicit Driver(std::function<void()> script);
  ~Driver();
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

 private:
  void watch();

  std::mutex mutex_;
  std::condition_variable leaving_;
  bool left_ = false;  // the scope that made the driver has ended
  std::thread thread_;
  std::thread watchdog_;
};

}  // namespace popups::testing
