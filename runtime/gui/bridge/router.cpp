#include "runtime/gui/bridge/router_qt.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWidget>
#include <utility>

#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/endingclosewatch_qt.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys_qt.h"
#include "runtime/gui/bridge/ownermenu_qt.h"
#include "runtime/gui/bridge/painthold_qt.h"
#include "runtime/gui/guidialog.h"
#include "runtime/gui/windowdevice.h"

namespace rt::gui {
namespace {

bool isEditingKey(int code) {
  switch (code) {
    case key::kLeft: case key::kRight: case key::kHome: case key::kEnd:
    case key::kBackspace: case key::kDel: case key::kIns:
    case key::kShift + key::kLeft: case key::kShift + key::kRight:
    case key::kShift + key::kHome: case key::kShift + key::kEnd:
    case key::kCtrl + key::kLeft: case key::kCtrl + key::kRight:
    case 1: case 3: case 22: case 24: case 26:  // Ctrl+A, C, V, X, Z
      return true;
    default:
      return IsCharacterKey(code);
  }
}

// The keys a read-only text uses: the cursor moved, the text scrolled, a
// part marked and copied.
bool isReadingKey(int code) {
  switch (code) {
    case key::kLeft: case key::kRight: case key::kUp: case key::kDown:
    case key::kPgUp: case key::kPgDn: case key::kHome: case key::kEnd:
    case key::kShift + key::kLeft: case key::kShift + key::kRight:
    case key::kShift + key::kUp: case key::kShift + key::kDown:
    case key::kShift + key::kHome: case key::kShift + key::kEnd:
    case key::kCtrl + key::kLeft: case key::kCtrl + key::kRight:
    case 1: case 3:  // Ctrl+A, C
      return true;
    default:
      return false;
  }
}

bool isListKey(int code) {
  switch (code) {
    case key::kUp: case key::kDown: case key::kPgUp: case key::kPgDn:
    case key::kHome: case key::kEnd: case key::kSpace:
      return true;
    default:
      return false;
  }
}

bool isInputEvent(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress: case QEvent::KeyRelease: case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress: case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: case QEvent::Wheel: case QEvent::Close:
    case QEvent::InputMethod: case QEvent::DragEnter: case QEvent::DragMove: case QEvent::Drop:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// Marks the widgets made popups by Router::makePopup.
constexpr char kPopupProperty[] = "rtPopup";

bool isPopup(const QWidget* widget) { return widget != nullptr && widget->property(kPopupProperty).toBool(); }

// Pixels inside `target` with y up, from a point of `receiver`.
Value runtimePoint(QWidget* receiver, QWidget* target, const QPoint& pos) {
  QPoint p = receiver == target ? pos : receiver->mapTo(target, pos);
  return ToValue(Point{p.x(), FlipY(p.y(), 1, target->height())});
}

int mouseEventNumber(QEvent::Type type, Qt::MouseButton button) {
  bool right = button == Qt::RightButton;
  bool middle = button == Qt::MiddleButton;
  switch (type) {
    case QEvent::MouseButtonPress: return right ? event::kRbDown : middle ? event::kMbDown : event::kLbDown;
    case QEvent::MouseButtonRelease: return right ? event::kRbUp : middle ? event::kMbUp : event::kLbUp;
    case QEvent::MouseButtonDblClick: return right ? event::kRbDblClick : event::kLbDblClick;
    case QEvent::MouseMove: return event::kMotion;
    default: return 0;
  }
}

}  // namespace

namespace {

// Counts the focus moves the Qt thread has seen (any widget's focus in or
// out): a key whose count is still current goes where it was typed.
std::atomic<std::uint64_t> gFocusMoves{0};

}  // namespace

struct TypedKey {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
  QPointer<QWidget> receiver;   // the widget it was typed into
  QPointer<QWidget> focusThen;  // the focus of that window's thread then
  std::uint64_t focusMovesThen = 0;
  std::shared_ptr<const void> answerOwed;  // let go once the program has answered the key
  std::optional<QString> brought;  // a paste's text when not the clipboard's (a middle click's, a drop's)
  std::optional<TextPlace> place;  // where `brought` goes, when not at the caret
};

bool NativeKeepsKey(Window::KeyUse use, int code) {
  switch (use) {
    case Window::KeyUse::None: return false;
    case Window::KeyUse::All: return true;
    case Window::KeyUse::Buttons: return code == key::kSpace;
    case Window::KeyUse::Lists: return isListKey(code);
    case Window::KeyUse::Typing: return isEditingKey(code);
    case Window::KeyUse::Spin:
      return isEditingKey(code) || code == key::kUp || code == key::kDown || code == key::kPgUp ||
             code == key::kPgDn;
    case Window::KeyUse::Reading: return isReadingKey(code);
    case Window::KeyUse::MultiLine: return isReadingKey(code) || isEditingKey(code) || code == key::kEnter;
  }
  return false;
}

Router::Router() { qApp->installEventFilter(this); }

Router& Router::instance() {
  static Router* router = new Router;  // lives as long as the process; Qt thread only
  return *router;
}

void Router::add(QWidget* widget, std::weak_ptr<Window> window) {
  windows_.insert(widget, std::move(window));
  madeAt_.insert(widget, ++made_);
  // Motion without a button held reaches the program too (hover looks,
  // tooltips), also over the inner widgets of a control.
  widget->setMouseTracking(true);
  for (QWidget* inner : widget->findChildren<QWidget*>()) inner->setMouseTracking(true);
  connect(widget, &QObject::destroyed, this, [this](QObject* gone) {
    windows_.remove(gone);
    madeAt_.remove(gone);
    // A widget's pointers may not read as null yet while it goes.
    std::erase_if(modal_, [gone](const Modal& m) { return m.window.isNull() || m.window.data() == gone; });
  });
}

std::shared_ptr<Window> Router::windowOf(QObject* object) const {
  for (QObject* o = object; o != nullptr; o = o->parent()) {
    auto found = windows_.find(o);
    if (found != windows_.end()) return HoldOnQt(*found);
    if (o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
  }
  return nullptr;
}

void Router::setModal(QWidget* topLevel, bool modal) {
  std::erase_if(modal_, [topLevel](const Modal& m) { return m.window.isNull() || m.window == topLevel; });
  if (modal) modal_.push_back({topLevel, made_});
}

bool Router::blocked(QWidget* widget) const {
  if (widget == nullptr) return false;
  // The newest modal window still there holds the input; one that closed
  // hands it back to the one before.
  auto newest = std::find_if(modal_.rbegin(), modal_.rend(), [](const Modal& m) { return !m.window.isNull(); });
  if (newest == modal_.rend()) return false;
  QWidget* top = widget->window();
  // Only the program's own windows are blocked: menus, tooltips and the
  // boxes the runtime opens on its own (message box, file dialog) take
  // input while a modal window is up.
  if (!windows_.contains(top)) return false;
  if (top == newest->window.data()) return false;
  if (madeAt_.value(top) <= newest->since) return true;
  // Made later: free when the modal window's own thread opened it.
  std::shared_ptr<Window> opened = windowOf(top);
  std::shared_ptr<Window> modalWindow = windowOf(newest->window.data());
  return !opened || !modalWindow || opened->ownerQueue() != modalWindow->ownerQueue();
}

void Router::bringModalForward() {
  auto newest = std::find_if(modal_.rbegin(), modal_.rend(), [](const Modal& m) { return !m.window.isNull(); });
  if (newest == modal_.rend()) return;
  // Queued: the window manager's own handling of the click comes first.
  QMetaObject::invokeMethod(
      this,
      [box = newest->window] {
        if (box.isNull()) return;
        box->raise();
        box->activateWindow();
      },
      Qt::QueuedConnection);
}

void Router::putAwayBlockedPopup(QWidget* window) {
  if (window->windowType() != Qt::Popup) return;
  if (!isPopup(window)) {
    window->hide();  // a menu: hidden as its own Esc hides it
    return;
  }
  // A list: closed as by a press outside, so its program hears of it.
  const bool outer = handingBack_;
  handingBack_ = true;
  window->close();
  handingBack_ = outer;
}

Router::Area Router::placementArea(const QWidget* widget) {
  const QWidget* holder = widget->parentWidget();
  if (!widget->isWindow()) return {QPoint(0, 0), holder->height()};
  if (holder != nullptr) return {holder->mapToGlobal(QPoint(0, 0)), holder->height()};
  QScreen* screen = QGuiApplication::primaryScreen();
  return {QPoint(0, 0), screen ? screen->geometry().height() : 0};
}

void Router::placeChildren(QWidget* holder) {
  for (QObject* child : holder->children()) {
    if (!child->isWidgetType() || static_cast<QWidget*>(child)->isWindow()) continue;
    auto found = windows_.find(child);
    if (found == windows_.end()) continue;
    if (auto window = found->lock(); window && window->widget() == child) window->parentResized();
  }
}

void Router::moveFocus(QWidget* from, bool forward) {
  QWidget* window = from->window();
  QWidget* start = from;
  if (from == window) {
    start = QApplication::focusWidget();
    if (start == nullptr || start->window() != window) start = window;
  }
  QWidget* w = start;
  do {
    w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    if (w->window() == window && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
        w->isEnabled() && w->focusProxy() == nullptr) {
      w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (w != start);
}

void Router::handBack(QWidget* target, QEvent* event) {
  bool outer = handingBack_;
  handingBack_ = true;
  QApplication::sendEvent(target, event);
  handingBack_ = outer;
}

void Router::tabWhenFull(QLineEdit* edit) {
  if (edit->text().size() >= edit->maxLength()) moveFocus(edit->window(), true);
}

void Router::makePopup(QWidget* widget) {
  widget->setWindowFlags(Qt::Popup);
  widget->setAttribute(Qt::WA_NoMouseReplay);  // the press that closes it goes nowhere
  widget->setProperty(kPopupProperty, true);
}

void Router::placePopup(QWidget* popup) {
  // Its parent may have moved since it was placed, or since it last showed.
  if (std::shared_ptr<Window> window = windowOf(popup)) window->placeNative();
  QScreen* screen = popup->screen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  QRect place = popup->geometry();
  place.setHeight(std::min(place.height(), room.height()));
  place.setWidth(std::min(place.width(), room.width()));
  if (place.bottom() > room.bottom()) place.moveBottom(room.bottom());
  if (place.right() > room.right()) place.moveRight(room.right());
  if (place.top() < room.top()) place.moveTop(room.top());
  if (place.left() < room.left()) place.moveLeft(room.left());
  if (place != popup->geometry()) popup->setGeometry(place);
}

bool Router::popupTakesClick(QMouseEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease) return std::exchange(droppingClick_, false);
  const QPoint at = event->globalPosition().toPoint();
  QWidget* popup = QApplication::activePopupWidget();
  if (isPopup(popup)) {
    popupPressed_ = popup;
    popupPressTime_ = event->timestamp();
    popupPressAt_ = at;
    if (popup->rect().contains(popup->mapFromGlobal(at))) return false;
    closeForPressAt(popup, at);
    droppingClick_ = true;
    return true;
  }
  const bool secondClick = popupPressed_ && !popupPressed_->isVisible() &&
                           event->timestamp() - popupPressTime_ <
                               quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
                           (at - popupPressAt_).manhattanLength() <=
                               QGuiApplication::styleHints()->mouseDoubleClickDistance();
  droppingClick_ = secondClick;
  if (!secondClick) {
    popupPressed_.clear();
    return false;
  }
  // The window manager gave the window under the pointer the focus for the
  // click; it belongs to the popup's window.
  if (QWidget* holder = popupPressed_->parentWidget()) {
    QMetaObject::invokeMethod(
        this,
        [window = QPointer<QWidget>(holder->window())] {
          if (window.isNull() || window->isActiveWindow()) return;
          window->raise();
          window->activateWindow();
        },
        Qt::QueuedConnection);
  }
  return true;
}

bool Router::takeProgramEndingClose(QWidget* receiver) {
  auto found = windows_.find(receiver);
  if (found == windows_.end()) return false;
  std::shared_ptr<Window> window = HoldOnQt(*found);
  auto* dialog = dynamic_cast<GuiDialog*>(window.get());
  if (dialog == nullptr || !dialog->closeEndsProgram) return false;
  if (QueuePtr queue = window->ownerQueue()) {
    // Closed again while the close waits or runs: what it shows (the
    // finishing window, its question) is the one to answer.
    if (const std::optional<int> takenBefore = queue->postEndingClose(window->self()))
      WatchEndingClose(queue, *takenBefore);
    else if (!RaiseFinishingWindow())
      bringModalForward();
  } else {
    RequestQuit(0);  // its thread has ended
  }
  return true;
}

void Router::closeForPressAt(QWidget* popup, const QPoint& at) {
  std::shared_ptr<Window> pressed = windowOf(QApplication::widgetAt(at));
  closingPress_ = pressed ? pressed->self() : Value();
  popup->close();
  closingPress_ = Value();
}

bool Router::eventFilter(QObject* watched, QEvent* event) {
  if (!watched->isWidgetType()) return false;
  auto* receiver = static_cast<QWidget*>(watched);
  if (isInputEvent(event->type())) {
    if (handingBack_) return false;
    if (event->type() == QEvent::Close && takeProgramEndingClose(receiver)) {
      event->ignore();  // the window goes with the program, not before it
      return true;
    }
    if (blocked(receiver)) {
      const QEvent::Type type = event->type();
      // A blocked window stays: its program cannot hear of the close now.
      if (type == QEvent::Close) event->ignore();
      if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Close) {
        putAwayBlockedPopup(receiver->window());
        bringModalForward();
      }
      return true;
    }
  }
  switch (event->type()) {
    case QEvent::WindowActivate:
      // The window manager gave a blocked window the focus (a click on it or
      // its frame): the modal window takes it back.
      if (receiver->isWindow() && blocked(receiver)) bringModalForward();
      return false;
    case QEvent::KeyPress: {
      auto* press = static_cast<QKeyEvent*>(event);
      inputMethodDeleted_ = nullptr;
      // A modal window's Alt and a letter opens no menu of a window it blocks.
      QWidget* owner = OwnerOf(receiver->window());
      if (owner != nullptr && !blocked(owner) && OpenOwnersMenu(owner, *press)) return true;
      return routeKey(receiver, press);
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (event->type() != QEvent::MouseMove && popupTakesClick(mouse)) return true;
      const bool programTakes =
          routeMouse(receiver, mouseEventNumber(event->type(), mouse->button()), mouse->position().toPoint());
      return routeMiddleButton(receiver, mouse) || programTakes;
    }
    case QEvent::InputMethod:
      return routeInputMethod(receiver, static_cast<QInputMethodEvent*>(event));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return routeDrag(receiver, static_cast<QDropEvent*>(event));
    case QEvent::ContextMenu:
      // A program-keyed line edit's own menu would edit past the program,
      // which pops its own edit menu instead.
      return qobject_cast<QLineEdit*>(programKeyedEdit(receiver)) != nullptr;
    case QEvent::Wheel:
      routeWheel(receiver, static_cast<QWheelEvent*>(event));
      return false;
    case QEvent::Close: {
      auto found = windows_.find(receiver);
      // A menu closes as the toolkit closes it. The program hears nothing:
      // a close event would end whatever loop of its thread took it (a box's).
      if (found == windows_.end() || qobject_cast<QMenu*>(receiver) != nullptr) return false;
      const bool popup = isPopup(receiver);
      if (auto window = HoldOnQt(*found)) {
        if (popup)
          window->post(event::kPopupClosed, closingPress_);
        else
          window->post(event::kClose);
      }
      if (popup) return false;  // it goes at once; the program hears of it
      event->ignore();  // the program decides whether the window goes
      return true;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
      gFocusMoves.fetch_add(1, std::memory_order_relaxed);
      auto found = windows_.find(receiver);
      if (found == windows_.end()) return false;
      if (auto window = HoldOnQt(*found)) {
        bool in = event->type() == QEvent::FocusIn;
        if (in)
          NoteFocus(window);
        else
          NoteFocusLost(window.get());
        // Whether the focus goes or comes with the window's activation.
        const bool withWindow = static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason;
        if (QueuePtr queue = window->ownerQueue())
          queue->postFocusNews(
              {in ? event::kSetInputFocus : event::kKillInputFocus, Value(withWindow), Value(), window->self()});
      }
      return false;
    }
    case QEvent::Paint:
      paintDrawing(receiver);  // under what the widget paints itself
      return false;
    case QEvent::Resize:
      noteGeometry(receiver, true);
      placeChildren(receiver);
      return false;
    case QEvent::Move:
      noteGeometry(receiver, false);
      return false;
    case QEvent::Show: {
      auto found = windows_.find(receiver);
      if (found == windows_.end()) return false;
      if (isPopup(receiver)) placePopup(receiver);
      if (auto window = found->lock()) window->post(event::kPaint);
      return false;
    }
    default:
      return false;
  }
}

bool Router::routeKey(QWidget* receiver, QKeyEvent* event) {
  // The system may still hand a key to a window just hidden (a pick list
  // closed while the keys came): it was typed to what has the focus now.
  QWidget* focus = QApplication::focusWidget();
  const bool toFocus = !receiver->isVisible() && focus != nullptr && focus != receiver;
  if (toFocus) receiver = focus;
  std::shared_ptr<Window> window = windowOf(receiver);
  if (!window) return false;
  int code = KeyCode(event->key(), event->modifiers(), event->text());
  if (code == 0) return false;
  // A character no byte holds, and no plain letter stands for, goes to a
  // control that takes the keys first, which says it cannot keep it; an edit
  // that types for itself takes it as it did.
  if (code == key::kUnstorable && !window->programTakesKeys_) return false;
  QueuePtr queue = window->ownerQueue();
  if (!queue) return false;
  // Once one key waits for the program, later keys queue behind it even where
  // the native control would take them, so that none overtakes another. A key
  // for another widget goes the program's way too, which hands it on.
  if (!toFocus && queue->typedAhead == 0 && !window->programTakesKeys_ && NativeKeepsKey(window->keyUse_, code))
    return false;
  postTyped(*window, *queue, code, TypedKey{event->key(), event->modifiers(), event->text(), receiver});
  return true;
}

void Router::postTyped(Window& window, EventQueue& queue, int code, TypedKey typed) {
  ++queue.typedAhead;
  typed.focusThen = focusOf(typed.receiver, queue);
  typed.focusMovesThen = gFocusMoves.load(std::memory_order_relaxed);
  typed.answerOwed = PaintHold::instance().keyOnItsWay();
  queue.post({event::kKeyboard, Value(code), Value(), window.self(), true,
              std::make_shared<TypedKey>(std::move(typed))});
}

QWidget* Router::programKeyedEdit(QWidget* widget) const {
  std::shared_ptr<Window> window = windowOf(widget);
  if (!window || !window->programTakesKeys_) return nullptr;
  QWidget* edit = window->widget();
  return qobject_cast<QLineEdit*>(edit) || qobject_cast<QPlainTextEdit*>(edit) ? edit : nullptr;
}

void Router::postPaste(QWidget* edit, const std::optional<QString>& brought, const std::optional<TextPlace>& place) {
  std::shared_ptr<Window> window = windowOf(edit);
  QueuePtr queue = window ? window->ownerQueue() : nullptr;
  if (!queue) return;
  constexpr int kCtrlV = 22;
  TypedKey paste{Qt::Key_V, Qt::ControlModifier, QString(QChar(kCtrlV)), edit};
  paste.brought = brought;
  paste.place = place;
  postTyped(*window, *queue, kCtrlV, std::move(paste));
}

namespace {

// True when `edit` may take text that comes without a key: it is not
// read-only and it holds its window's focus, so that the program's field
// there is the one editing.
bool takesBroughtText(const QWidget* edit) {
  return !edit->property("readOnly").toBool() && edit->window()->focusWidget() == edit;
}

}  // namespace

bool Router::routeInputMethod(QWidget* receiver, QInputMethodEvent* event) {
  QWidget* edit = programKeyedEdit(receiver);
  if (edit == nullptr || (event->commitString().isEmpty() && event->replacementLength() == 0)) return false;
  const QString commit = event->commitString();
  const bool replaces = event->replacementLength() > 0;
  // One character (a dead key's, a compose sequence's, an engine's that
  // commits as the user types) is typed, unless it follows the method's own
  // deletion: it then stands in place of what that took, inserted. More go
  // in whole, as one paste: as keys of their own they would reach a program
  // already at work on the first of them. A replacement goes in as a paste
  // over the characters it replaces, a deletion as an empty one.
  if (commit.toUcs4().size() == 1 && !replaces && inputMethodDeleted_ != edit) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, commit);
    routeKey(receiver, &press);
  } else if (takesBroughtText(edit)) {
    std::optional<TextPlace> place;
    if (replaces) {
      place = TextPlace{event->replacementStart(), event->replacementLength(), true};
    } else if (inputMethodDeleted_ == edit) {
      place = TextPlace{0, 0, true};  // at the caret, over nothing
    }
    postPaste(edit, commit, place);
  }
  inputMethodDeleted_ = commit.isEmpty() ? edit : nullptr;
  // The text being composed still shows in the edit; it changes nothing.
  QInputMethodEvent composing(event->preeditString(), event->attributes());
  handBack(receiver, &composing);
  return true;
}

namespace {

// The place in `edit`'s text at `pos` (a point of `receiver`, the edit or its
// viewport), as a position from 1 in the program's text, whose line breaks
// are two characters.
TextPlace PlaceAt(QWidget* edit, QWidget* receiver, const QPoint& pos) {
  int at = 0;
  QString text;
  if (auto* line = qobject_cast<QLineEdit*>(edit)) {
    at = line->cursorPositionAt(line->mapFrom(receiver, pos));
    text = line->text();
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(edit)) {
    at = plain->cursorForPosition(plain->viewport()->mapFrom(receiver, pos)).position();
    text = plain->toPlainText();
  }
  return TextPlace{at + static_cast<int>(text.left(at).count('\n')) + 1, 0, false};
}

}  // namespace

bool Router::routeMiddleButton(QWidget* receiver, QMouseEvent* event) {
  if (event->button() != Qt::MiddleButton) return false;
  QWidget* edit = programKeyedEdit(receiver);
  if (edit == nullptr) return false;
  QClipboard* clipboard = QApplication::clipboard();
  if (event->type() == QEvent::MouseButtonRelease && clipboard->supportsSelection() && takesBroughtText(edit)) {
    const QMimeData* selection = clipboard->mimeData(QClipboard::Selection);
    if (selection != nullptr && selection->hasText())
      postPaste(edit, selection->text(), PlaceAt(edit, receiver, event->position().toPoint()));
  }
  return true;  // the edit would move its cursor and paste the selection itself, past the program
}

bool Router::routeDrag(QWidget* receiver, QDropEvent* event) {
  QWidget* edit = programKeyedEdit(receiver);
  if (edit == nullptr) return false;
  if (!event->mimeData()->hasText() || !takesBroughtText(edit)) {
    event->ignore();
    return true;
  }
  // Copied, never moved: the text stays where it came from until the
  // program has taken it, or refused it.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (event->type() == QEvent::Drop)
    postPaste(edit, event->mimeData()->text(), PlaceAt(edit, receiver, event->position().toPoint()));
  return true;
}

QWidget* Router::focusOf(QWidget* typedInto, const EventQueue& queue) const {
  for (QWidget* w : {QApplication::focusWidget(), typedInto ? typedInto->window()->focusWidget() : nullptr}) {
    std::shared_ptr<Window> window = w ? windowOf(w) : nullptr;
    if (window && window->ownerQueue().get() == &queue) return w;
  }
  return nullptr;
}

std::optional<std::shared_ptr<Window>> Router::deliverTyped(const TypedKey& key, int code, EventQueue& queue) {
  --queue.typedAhead;
  // Where the focus has not moved since, the key goes where it was typed.
  QWidget* focus = focusOf(key.receiver, queue);
  if (focus == key.focusThen) focus = key.receiver;
  std::shared_ptr<Window> window = focus ? windowOf(focus) : nullptr;
  // A paste brought to an edit goes to that edit or nowhere.
  if (!window || key.brought) return std::shared_ptr<Window>();
  if (window->programTakesKeys_ || !NativeKeepsKey(window->keyUse_, code)) return window;
  QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
  handBack(focus, &press);
  QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
  handBack(focus, &release);
  return std::nullopt;
}

bool Router::takenWhereTyped(const Event& event, int code, EventQueue& queue) {
  if (gFocusMoves.load(std::memory_order_relaxed) != event.typed->focusMovesThen || !QtCaughtUp()) return false;
  std::shared_ptr<Window> window = AsWindow(event.target);
  if (!window || window->status() != kCreated || window->ownerQueue().get() != &queue) return false;
  if (!window->programTakesKeys_ && NativeKeepsKey(window->keyUse_, code)) return false;
  --queue.typedAhead;
  return true;
}

bool DeliverTypedKey(Event& event) {
  QueuePtr queue = ThisThreadQueue();
  // Owed until the program next looks at its queue: by then it has queued
  // all it does about the key.
  queue->keep(event.typed->answerOwed);
  int code = event.mp1.intOr(0);
  NoteTypedCharacter(code, event.typed->text);
  NoteBroughtText(code, event.typed->brought, event.typed->place);
  if (Router::takenWhereTyped(event, code, *queue)) return true;
  // Once Qt has caught up, news of a focus move the program has not heard
  // yet may wait: the key goes behind it, to the control that then has the focus.
  std::optional<std::shared_ptr<Window>> target;
  const bool newsFirst = CallOnQt([&] {
    if (queue->focusNewsWaiting()) return true;
    target = Router::instance().deliverTyped(*event.typed, code, *queue);
    return false;
  });
  if (newsFirst) {
    queue->putBehindFocusNews(std::move(event));
    return false;
  }
  if (!target) return false;
  if (*target) event.target = (*target)->self();  // the object's own reference, not the hold
  return true;
}

bool Router::routeMouse(QWidget* receiver, int eventNumber, const QPoint& pos) {
  std::shared_ptr<Window> window = windowOf(receiver);
  if (!window || eventNumber == 0 || !window->widget()) return false;
  window->postInput(eventNumber, runtimePoint(receiver, window->widget(), pos));
  return window->programTakesClicks_ && eventNumber != event::kMotion;
}

void Router::routeWheel(QWidget* receiver, QWheelEvent* event) {
  std::shared_ptr<Window> window = windowOf(receiver);
  if (!window || !window->widget()) return;
  window->postInput(event::kWheel, runtimePoint(receiver, window->widget(), event->position().toPoint()),
               NewArray({0, event->angleDelta().y()}));
}

void Router::paintDrawing(QWidget* widget) {
  auto found = windows_.find(widget);
  if (found == windows_.end()) return;
  std::shared_ptr<Window> window = HoldOnQt(*found);
  if (!window) return;
  std::shared_ptr<WindowDevice> device;
  {
    std::lock_guard lock(window->mutex_);
    device = window->device_;
  }
  if (!device) return;
  QPainter painter(widget);
  device->paint(painter);
}

// Keeps the cached position and size of `widget`'s object in step with Qt.
void Router::noteGeometry(QWidget* widget, bool resized) {
  auto found = windows_.find(widget);
  if (found == windows_.end()) return;
  std::shared_ptr<Window> window = HoldOnQt(*found);
  if (!window || window->widget() != widget) return;
  Window::Frame f = window->frame();
  Area area = placementArea(widget);
  QRect g = widget->geometry().translated(-area.topLeft);
  Size size{g.width() + f.left + f.right, g.height() + f.top + f.bottom};
  Point pos{g.x() - f.left, FlipY(g.y() - f.top, size.h, area.height)};
  // A native move or resize made for an earlier placement must not undo a
  // later one the program has already cached.
  if (window->placementsInFlight_ == 0) window->cacheGeometry(pos, size);
  if (!resized || window->nativeSize_ == size) return;
  Size old = window->nativeSize_;
  window->nativeSize_ = size;
  window->post(event::kResize, ToValue(old), ToValue(size));
  window->post(event::kPaint);
}

}  // namespace rt::gui
