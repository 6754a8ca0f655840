#pragma once
// The Qt thread's side of the window objects: finds the runtime object of a
// native widget and turns native input into runtime events posted to the
// object's thread. Also holds the application-modal windows, whose presence
// blocks input to every other window. Qt thread only; it never waits for a
// runtime thread.

#include <QHash>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/window.h"

class QDropEvent;
class QInputMethodEvent;
class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace rt::gui {

class Router : public QObject {
 public:
  // The router, made (and installed on the application) on first use.
  static Router& instance();

  // Routes the events of `widget` and its inner widgets to `window`.
  void add(QWidget* widget, std::weak_ptr<Window> window);
  // The runtime object of `object` or of its nearest routed ancestor.
  std::shared_ptr<Window> windowOf(QObject* object) const;

  // Application-modal windows: while one is up, only it, the windows its
  // own thread opens afterwards (its popups and boxes) and the runtime's
  // own boxes take input.
  void setModal(QWidget* topLevel, bool modal);
  // True when input to `widget` is blocked by a modal window.
  bool blocked(QWidget* widget) const;

  // Where a widget's runtime position is measured from: the top-left corner
  // of the area (in the coordinates of the widget's geometry) and its
  // height. A control's area is the widget holding it; a top-level window's
  // is its parent window's place on the screen, or the whole screen.
  struct Area {
    QPoint topLeft;
    int height = 0;
  };
  static Area placementArea(const QWidget* widget);
  // Puts the runtime windows held by `holder` back where their objects say,
  // after `holder` changed size (they keep their lower-left offsets).
  void placeChildren(QWidget* holder);

  // Gives the typed key `key` (runtime code `code`), taken from `queue` by
  // its thread, to the control of that thread that has the focus now: to
  // its native widget when that keeps such keys (the answer is then empty),
  // else to the program with that control as target (null: the one it was
  // typed into).
  std::optional<std::shared_ptr<Window>> deliverTyped(const TypedKey& key, int code, EventQueue& queue);
  // The quick answer of deliverTyped in the runtime thread, without the Qt
  // thread: when the focus has not moved since the key was typed and no
  // call of this thread that could move it is still on its way, the key
  // goes to the control it was typed into (the event's target); when that
  // control leaves such keys to the program, nothing native needs doing and
  // the answer is true. False when only the Qt thread can tell.
  static bool takenWhereTyped(const Event& event, int code, EventQueue& queue);

  // Moves the focus to the next (or previous) tab stop of `from`'s window,
  // starting at `from` or, when `from` is the window, at its focus.
  static void moveFocus(QWidget* from, bool forward);
  // Delivers input the program handed back to the native `target`, past
  // the routing that would send it to the program again.
  void handBack(QWidget* target, QEvent* event);
  // Moves the focus on from `edit` when its text has filled it (auto-tab).
  static void tabWhenFull(QLineEdit* edit);

  // The native edit of the window `widget` belongs to when the program
  // takes that edit's keys and keeps its text itself; null for any other.
  QWidget* programKeyedEdit(QWidget* widget) const;
  // Sends a paste to the program of `edit` (a program-keyed edit) as the
  // key Ctrl+V typed into it, behind the keys typed before it; `brought` is
  // the text it pastes when that is not the clipboard's, `place` where it
  // goes when not at the caret.
  void postPaste(QWidget* edit, const std::optional<QString>& brought = std::nullopt,
                 const std::optional<TextPlace>& place = std::nullopt);

  // Makes `widget`, a routed window's widget not shown yet, a popup window
  // over its parent (GuiListBox::popup): placed again each time it shows,
  // kept on the screen, the only one to take the mouse while it shows.
  static void makePopup(QWidget* widget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Router();
  // For a close of a window whose close ends the program: hands it to the
  // program (its thread's main loop, or the end request), or brings the
  // modal window forward while the program runs the close before, and
  // answers true; false for any other window.
  bool takeProgramEndingClose(QWidget* receiver);
  bool routeKey(QWidget* receiver, QKeyEvent* event);
  // Posts `typed` (runtime code `code`) to `window`'s program.
  void postTyped(Window& window, EventQueue& queue, int code, TypedKey typed);

  // Text a native edit would take in without a key: an input method's
  // commit, the selection a middle click pastes, a drop. A program-keyed
  // edit gets it through the program as a paste, so that the
  // field's own rules apply and nothing is changed without a word; these
  // answer true when the native edit must not see the event.
  bool routeInputMethod(QWidget* receiver, QInputMethodEvent* event);
  bool routeMiddleButton(QWidget* receiver, QMouseEvent* event);
  bool routeDrag(QWidget* receiver, QDropEvent* event);
  // Raises and activates the newest modal window, the user having reached
  // for a window it blocks: the keys typed next go to it.
  void bringModalForward();
  // Puts away `window` when it is a popup (a menu opened before the modal
  // window came): it would otherwise hold every key and click while they
  // go nowhere.
  void putAwayBlockedPopup(QWidget* window);
  // The widget with the focus among the windows of `queue`'s thread: the
  // application's focus, else the focus inside the window of `typedInto`.
  QWidget* focusOf(QWidget* typedInto, const EventQueue& queue) const;
  // True when the program takes the press first: the native control must not see it.
  bool routeMouse(QWidget* receiver, int eventNumber, const QPoint& pos);
  void routeWheel(QWidget* receiver, QWheelEvent* event);
  // A button event while one of the program's popups shows, or right after
  // one closed: true when it goes no further. A press outside the popup
  // closes it; the second click of a double click whose first was in a
  // popup that is gone, and the release of a press that went nowhere, are
  // dropped.
  bool popupTakesClick(QMouseEvent* event);
  // Closes `popup` for a press outside it at `at` (screen pixels); its
  // program hears of it with the window the press fell on.
  void closeForPressAt(QWidget* popup, const QPoint& at);
  // Puts a popup that is about to show where its object says, within the screen.
  void placePopup(QWidget* popup);
  void noteGeometry(QWidget* widget, bool resized);
  void paintDrawing(QWidget* widget);

  // An application-modal window and the last routed widget made before it
  // became modal.
  struct Modal {
    QPointer<QWidget> window;
    quint64 since = 0;
  };

  QHash<QObject*, std::weak_ptr<Window>> windows_;
  QHash<QObject*, quint64> madeAt_;  // routed widgets in the order they were made
  quint64 made_ = 0;                 // the number of the last routed widget made
  std::vector<Modal> modal_;         // innermost last
  bool handingBack_ = false;         // while handBack() delivers
  // The popup the last press was in, or closed, and when (the event's own
  // time, as the user pressed, however late it is handled) and where.
  QPointer<QWidget> popupPressed_;
  quint64 popupPressTime_ = 0;
  QPoint popupPressAt_;
  bool droppingClick_ = false;  // a press was dropped: its release goes nowhere either
  Value closingPress_;  // the window a press that closes a popup fell on, while it closes it
  // The edit whose text an input method's last event only deleted, until a key.
  QPointer<QWidget> inputMethodDeleted_;
};

// Runtime thread: hands the typed key of `event`, just taken from the running
// thread's queue, to the control that has the focus now. False when its
// native control took it; else the event's target is that control.
bool DeliverTypedKey(Event& event);

// Whether a native control of the kind `use` keeps `code` for itself.
bool NativeKeepsKey(Window::KeyUse use, int code);

}  // namespace rt::gui
