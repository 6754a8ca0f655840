/*
 * Ties a runtime window object to a widget that lives in the Qt thread. Setters record the new
 * state under mutex_, then send the matching change to the widget; the getters for geometry,
 * visibility and the enabled state answer from that record. Events travel the other way: post()
 * puts them in the queue of the thread that constructed the window, and handleEvent() passes each
 * to a virtual method, which by default runs a callback slot. create() builds the widget and links
 * the window to its parent; destroy() undoes both.
 */
#include "runtime/gui/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include "runtime/core/codeblock.h"
#include "runtime/core/thread.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys_qt.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/colors_qt.h"
#include "runtime/gui/fonts_qt.h"
#include "runtime/gui/window_qt.h"
#include "runtime/gui/windowdevice.h"

namespace rt::gui {
namespace {

// Marks a widget whose click focus the program gives (defaultClick).
constexpr char kFocusOnClick[] = "rtFocusOnClick";

// The windows the running thread made natively, in the order it made them.
thread_local std::vector<std::weak_ptr<Window>> tMadeWindows;

// A runtime thread that ends takes its windows with it: left behind, they
// would take input nobody reads, and a modal one would block the program.
void destroyThreadWindows() {
  // The list is taken out first, so nothing that runs during destroy() can change the vector being
  // walked. Children already released along with their parent no longer have the status kCreated
  // and are skipped.
  std::vector<std::weak_ptr<Window>> made;
  made.swap(tMadeWindows);
  for (const auto& weak : made)
    if (WindowPtr window = weak.lock(); window && window->status() == kCreated) window->destroy();
}

void noteMadeHere(const WindowPtr& window) {
  // The hook is registered once for the process, while the list it empties is the ending thread's
  // own.
  static std::once_flag hookOnce;
  std::call_once(hookOnce, [] { AtThreadExit(destroyThreadWindows); });
  // Dropping expired entries here keeps the list from growing with every window a long-lived
  // thread makes.
  std::erase_if(tMadeWindows, [](const std::weak_ptr<Window>& w) { return w.expired(); });
  tMadeWindows.push_back(window);
}

}  // namespace

// The queue is fixed here: events go to the thread that constructs the window, even if another one
// calls create(). Presentation parameters are {id, value} pairs; entries without a numeric id are
// skipped.
Window::Window(const Value& parentWindow, const Value& ownerWindow, Point pos, Size size,
               const Value& presParamList, bool isVisible)
    : parent(parentWindow), owner(ownerWindow), visible(isVisible), queue_(ThisThreadQueue()),
      native_(std::make_shared<NativeWidget>()), pos_(pos), size_(size) {
  if (presParamList.isArray())
    for (const Value& pair : presParamList.array()->items)
      if (pair.isArray() && pair.array()->get(1).isNumber())
        presParams_.emplace_back(pair.array()->get(1).intOr(0), pair.array()->get(2));
}

Window::~Window() {
  // The job holds native_ itself, as this object may be gone when it runs.
  PostToQt([native = native_] { delete native->data(); });
}

std::shared_ptr<Window> Window::parentWindow() const { return AsWindow(parent); }

QWidget* Window::widget() const { return native_->data(); }

Value Window::children() const {
  std::lock_guard lock(mutex_);
  ArrayPtr list = NewArray();
  for (const auto& child : children_) list->items.push_back(Value(child));
  return list;
}

// Needs a window held by a shared_ptr. A parent other than the desktop must already be created,
// otherwise the status becomes kFailed and no widget is made.
bool Window::create() {
  WindowPtr parentObj = parentWindow();
  bool onDesktop = !parentObj || std::dynamic_pointer_cast<Desktop>(parentObj);
  if (!onDesktop && parentObj->status() != kCreated) {
    status_ = kFailed;
    return false;
  }
  // The job refers to locals of this call, so it has to finish before create() goes on.
  bool ok = CallOnQt([&] {
    bool built = false;
    buildNative(parentObj ? parentObj->childHost() : nullptr, built);
    return built;
  });
  status_ = ok ? kCreated : kFailed;
  if (!ok) return false;
  WindowPtr made = std::static_pointer_cast<Window>(shared_from_this());
  noteMadeHere(made);
  // The desktop counts as a parent here too. The parent's list holds a strong reference, so a
  // created window stays alive until destroy() even if the program lets go of it.
  if (parentObj) {
    std::lock_guard lock(parentObj->mutex_);
    parentObj->children_.push_back(made);
  }
  return true;
}

void Window::buildNative(QWidget* parentWidget, bool& ok) {
  WindowPtr parentObj = parentWindow();
  bool wantsParent = parentObj && !std::dynamic_pointer_cast<Desktop>(parentObj);
  // Without this, a control whose parent has no widget would turn into a top-level window. `ok`
  // stays false on this path and the next.
  if (wantsParent && parentWidget == nullptr) return;
  QWidget* w = makeWidget(parentWidget);
  if (w == nullptr) return;
  *native_ = w;
  nativeSize_ = currentSize();
  Router::instance().add(w, std::static_pointer_cast<Window>(shared_from_this()));
  applyPresParams(w);
  placeNative();
  bool enabled;
  QString tip;
  {
    std::lock_guard lock(mutex_);  // never held across a Qt call: Qt calls back into the router
    enabled = enabled_;
    // The `visible` field decides the first state, whatever show() or hide() recorded before.
    shown_ = visible;
    tip = ToQString(tipText_);
  }
  if (programTakesClicks_) applyClickFocus(w);
  w->setToolTip(tip);
  w->setEnabled(enabled);
  // Shown last, so the window appears with its colours, place and enabled state already set.
  w->setVisible(visible);
  ok = true;
}

// Turns the outer position and size into the widget's content rectangle. With a frame of 4 left,
// right and bottom and 24 on top, an outer size of 200 by 100 gives a content of 192 by 72, placed
// 4 to the right of pos.x. An outer size smaller than the frame gives 0, not a negative size.
void Window::placeNative() {
  QWidget* w = widget();
  Frame f = frame();
  Point pos;
  Size size;
  {
    std::lock_guard lock(mutex_);
    pos = pos_;
    size = size_;
  }
  Router::Area area = Router::placementArea(w);
  int top = area.topLeft.y() + FlipY(pos.y, size.h, area.height) + f.top;
  QSize inner(std::max(0, size.w - f.left - f.right), std::max(0, size.h - f.top - f.bottom));
  if (w->minimumSize() == w->maximumSize()) w->setFixedSize(inner);  // the user cannot resize it; the program can
  w->setGeometry(area.topLeft.x() + pos.x + f.left, top, inner.width(), inner.height());
  nativePlaced();
  // A child's vertical place is worked out from the height of its area, so the children are placed
  // again after this window.
  if (QWidget* holder = childHost()) Router::instance().placeChildren(holder);
}

// Releases the runtime side of this window and its children; deleting the widget is left to the
// caller. The status changes first, so a destroy() called from here on returns at once.
void Window::markDestroyed() {
  status_ = kNotCreated;
  std::vector<std::shared_ptr<Window>> children;
  {
    std::lock_guard lock(mutex_);
    // Taken out under the lock but released after it, as releasing a child runs code that takes
    // other locks.
    children.swap(children_);
  }
  // A child's widget goes with this one, but a child that another runtime
  // thread owns may be in use there this moment: that thread releases it when
  // it next looks at its queue (or ends), unless it destroyed it meanwhile.
  for (auto& child : children) {
    // Points to nothing; its deleter is what counts. That runs once, when the last copy is
    // dropped, in the thread that drops it, and the captured pointer keeps the child alive until
    // then.
    std::shared_ptr<const void> release(nullptr, [child](const void*) {
      if (child->status_ == kCreated) child->markDestroyed();
    });
    ReleaseInOwnerThread(child.get(), std::move(release));  // at once when this thread owns it
  }
  released();
  releaseSlots();
}

// A slot's block may refer back to the window, and such a cycle of references would never be
// freed.
void Window::releaseSlots() {
  for (Value* slot : {&onKeyboard, &onSetInputFocus, &onKillInputFocus, &onResize, &onLbDown, &onLbUp,
                      &onLbDblClick, &onRbDown, &onRbUp, &onMotion, &onWheel, &onPaint, &validate, &quit})
    *slot = Value();
}

void Window::destroy() {
  if (status_ != kCreated) return;
  ObjectPtr keepAlive = shared_from_this();  // the parent may hold the last reference
  if (WindowPtr parentObj = parentWindow()) {
    std::lock_guard lock(parentObj->mutex_);
    std::erase_if(parentObj->children_, [this](const WindowPtr& child) { return child.get() == this; });
  }
  // Runs before the widget is deleted, so the objects already count as destroyed when their
  // widgets go.
  markDestroyed();
  CallOnQt([native = native_] { delete native->data(); });
}

void Window::show() {
  {
    std::lock_guard lock(mutex_);
    // isVisible() answers from this flag, whether or not the widget has been shown yet.
    shown_ = true;
  }
  widgetOp([](QWidget* w) {
    w->show();
    if (w->isWindow()) w->raise();
  });
}

void Window::showWithoutFocus() {
  widgetOp([](QWidget* w) {
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt hands the attribute to the native window only as it makes it; a
    // dialog's is made before it shows (it names its owner), and would
    // otherwise ask the window manager for the focus as it maps.
    if (QWindow* native = w->windowHandle()) native->setProperty("_q_showWithoutActivating", true);
  });
}

void Window::hide() {
  {
    std::lock_guard lock(mutex_);
    shown_ = false;
  }
  widgetOp([](QWidget* w) { w->hide(); });
}

bool Window::isVisible() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void Window::enable() {
  {
    std::lock_guard lock(mutex_);
    // Kept for create() as well: buildNative() gives a new widget this state.
    enabled_ = true;
  }
  widgetOp([](QWidget* w) { w->setEnabled(true); });
}

void Window::disable() {
  {
    std::lock_guard lock(mutex_);
    enabled_ = false;
  }
  widgetOp([](QWidget* w) { w->setEnabled(false); });
}

bool Window::isEnabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void Window::toFront() {
  widgetOp([](QWidget* w) { w->raise(); });
}

void Window::invalidateRect() {
  widgetOp([](QWidget* w) { w->update(); });
  // The update repaints the native widget; the event makes the program's onPaint slot run in the
  // window's own thread.
  post(event::kPaint);
}

void Window::setPointer(int systemPointer) {
  // Pointer 4 gives the move cursor, any other number the arrow.
  Qt::CursorShape shape = systemPointer == 4 ? Qt::SizeAllCursor : Qt::ArrowCursor;
  widgetOp([shape](QWidget* w) { w->setCursor(shape); });
}

void Window::setTipText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    tipText_ = text;
  }
  widgetOp([tip = ToQString(text)](QWidget* w) { w->setToolTip(tip); });
}

std::string Window::tipText() const {
  std::lock_guard lock(mutex_);
  return tipText_;
}

// Before create() this only records the values, which buildNative() then uses through
// placeNative().
void Window::setPosAndSize(Point pos, Size size) {
  {
    std::lock_guard lock(mutex_);
    pos_ = pos;
    size_ = size;
  }
  // Counts placements asked for but not yet carried out: raised before the job is sent, lowered by
  // the job once the widget is placed.
  ++placementsInFlight_;
  auto place = [weak = weak_from_this()] {
    auto self = std::static_pointer_cast<Window>(HoldOnQt(weak));
    if (!self) return;
    if (self->widget()) self->placeNative();
    --self->placementsInFlight_;
  };
  // A runtime thread waits, so it finds the widget in place on return; on the Qt thread the
  // placement is queued instead.
  if (OnQtThread())
    PostToQt(std::move(place));
  else
    CallOnQt(std::move(place));
}

void Window::setPos(Point pos) { setPosAndSize(pos, currentSize()); }
void Window::setSize(Size size) { setPosAndSize(currentPos(), size); }

Point Window::currentPos() const {
  std::lock_guard lock(mutex_);
  return pos_;
}

Size Window::currentSize() const {
  std::lock_guard lock(mutex_);
  return size_;
}

// Records a geometry without moving the widget, unlike setPosAndSize().
void Window::cacheGeometry(Point pos, Size size) {
  std::lock_guard lock(mutex_);
  pos_ = pos;
  size_ = size;
}

// Returns the value replaced, or NIL when the id was not set before. The job then applies the
// whole list again, not just this entry.
Value Window::setPresParam(int id, const Value& value) {
  Value old;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(presParams_.begin(), presParams_.end(),
                              [id](const auto& p) { return p.first == id; });
    if (found == presParams_.end()) {
      presParams_.emplace_back(id, value);
    } else {
      old = found->second;
      found->second = value;
    }
  }
  PostToQt([weak = weak_from_this()] {
    auto self = std::static_pointer_cast<Window>(HoldOnQt(weak));
    if (self && self->widget()) self->applyPresParams(self->widget());
  });
  return old;
}

Value Window::presParam(int id) const {
  std::lock_guard lock(mutex_);
  for (const auto& [key, value] : presParams_)
    if (key == id) return value;
  return Value();
}

Value Window::presParams() const {
  std::lock_guard lock(mutex_);
  ArrayPtr list = NewArray();
  for (const auto& [key, value] : presParams_) list->items.push_back(NewArray({key, value}));
  return list;
}

std::shared_ptr<WindowDevice> Window::windowDevice() {
  std::lock_guard lock(mutex_);
  // Made on first use and under the lock, so two threads asking at once get the same device.
  if (!device_) device_ = std::make_shared<WindowDevice>(std::static_pointer_cast<Window>(shared_from_this()));
  return device_;
}

bool Window::usesSymbolFace() const {
  Value font = presParam(pp::kFont);
  return font.isText() && IsSymbolFace(FontAttributesFromName(font.text()).family);
}

void Window::applyPresParams(QWidget* w) {
  std::vector<std::pair<int, Value>> params;
  {
    std::lock_guard lock(mutex_);
    params = presParams_;
  }
  // Starts from the widget's present palette, so roles that no parameter names keep their colours.
  QPalette palette = w->palette();
  for (const auto& [id, value] : params) {
    if (id == pp::kFont && value.isText()) {
      w->setFont(FontFromCompoundName(value.text()));
      continue;
    }
    if (!value.isNumber()) continue;
    QColor colour = ToQColor(static_cast<long long>(value.num()), QApplication::palette(w));
    switch (id) {
      case pp::kForeground:
        // The disabled group is left out, so a disabled control keeps its own text colour.
        for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
          palette.setColor(QPalette::Active, role, colour), palette.setColor(QPalette::Inactive, role, colour);
        break;
      case pp::kBackground:
        for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button})
          palette.setColor(QPalette::Active, role, colour), palette.setColor(QPalette::Inactive, role, colour);
        // A plain child widget does not paint its background from the palette unless this is set.
        w->setAutoFillBackground(true);
        break;
      case pp::kDisabledBackground:
        palette.setColor(QPalette::Disabled, QPalette::Base, colour);
        palette.setColor(QPalette::Disabled, QPalette::Window, colour);
        break;
      default:
        break;
    }
  }
  w->setPalette(palette);
}

void Window::captureMouse(bool capture) {
  widgetOp([capture](QWidget* w) {
    if (capture)
      w->grabMouse();
    else
      w->releaseMouse();
  });
}

bool Window::hasInputFocus() const {
  // Compares identity: the focus must be on this very object, not on one of its children.
  Value holder = GetAppFocus();
  return holder.isObject() && holder.object().get() == this;
}

void Window::post(int event, const Value& mp1, const Value& mp2) {
  // The event carries a strong reference, so the window lives until it is handled. Once the
  // thread's queue is gone, the event is dropped.
  if (QueuePtr queue = queue_.lock()) queue->post({event, mp1, mp2, Value(shared_from_this())});
}

void Window::postInput(int event, const Value& mp1, const Value& mp2) {
  if (QueuePtr queue = queue_.lock()) queue->post({event, mp1, mp2, Value(shared_from_this()), true});
}

Value Window::runSlot(const Value& slot, const Value& mp1, const Value& mp2) {
  if (!slot.isBlock()) return Value();
  return Eval(slot, mp1, mp2, self());
}

// A window without a validate block is valid, and so is one whose block returns something other
// than a logical.
bool Window::validateData() { return !validate.isBlock() || Eval(validate, self()).logicalOr(true); }

void Window::handleEvent(int event, const Value& mp1, const Value& mp2) {
  switch (event) {
    case event::kKeyboard: keyboard(mp1); break;
    case event::kSetInputFocus:
      // focusCameBack_ is true only while setInputFocus() runs, and only if the last loss of focus
      // and this gain both came with a true mp1. Overrides can use it to tell a return of the
      // focus from a fresh arrival.
      focusCameBack_ = focusLeftWithWindow_ && mp1.logicalOr(false);
      setInputFocus();
      focusCameBack_ = false;
      break;
    case event::kKillInputFocus:
      focusLeftWithWindow_ = mp1.logicalOr(false);
      killInputFocus();
      break;
    case event::kResize: resize(ToSize(mp1), ToSize(mp2)); break;
    case event::kLbDown: lbDown(ToPoint(mp1)); break;
    case event::kLbUp: lbUp(ToPoint(mp1)); break;
    case event::kLbDblClick: lbDblClick(ToPoint(mp1)); break;
    case event::kRbDown: rbDown(ToPoint(mp1)); break;
    case event::kRbUp: rbUp(ToPoint(mp1)); break;
    case event::kMotion: motion(ToPoint(mp1)); break;
    // The amount is the second element of mp2, the same {0, amount} shape that wheel() passes on
    // to its slot.
    case event::kWheel: wheel(ToPoint(mp1), mp2.isArray() ? mp2.array()->get(2).intOr(0) : 0); break;
    case event::kPaint: paint(); break;
    default: break;
  }
}

// A key is offered in a fixed order: the window's onKeyboard block, which takes it whatever it
// returns, then the native widget if it keeps that key, then the parent, which goes through the
// same steps. Tab and Shift+Tab move the focus only when nobody up to the top-level window has
// taken them.
void Window::keyboard(const Value& key) {
  if (onKeyboard.isBlock()) {
    runSlot(onKeyboard, key);
    return;
  }
  const int code = WholeKey(key);
  if (code != 0 && NativeKeepsKey(keyUse_, code)) {  // pseudo-keys go on to the window
    defaultKey(code);
    return;
  }
  if (WindowPtr up = parentWindow(); up && !std::dynamic_pointer_cast<Desktop>(up)) {
    up->keyboard(key);
    return;
  }
  if (code == key::kTab || code == key::kShiftTab) tabFocus(code == key::kTab);
}

bool Window::nativeUsesKey(int key) const { return NativeKeepsKey(keyUse_, key); }

void Window::defaultKey(int key) {
  std::optional<KeyPress> press = KeyPressOf(key);
  // A key with no Qt key press to match is dropped.
  if (!press) return;
  widgetOp([press = *press](QWidget* w) {
    QKeyEvent down(QEvent::KeyPress, press.key, press.modifiers, press.text);
    QKeyEvent up(QEvent::KeyRelease, press.key, press.modifiers, press.text);
    Router::instance().handBack(w, &down);
    Router::instance().handBack(w, &up);
  });
}

// Plays a left click, press and release, on the widget under `pos`, which may be a nested one, so
// the position is mapped into that widget's own coordinates.
void Window::defaultClick(Point pos) {
  widgetOp([pos](QWidget* w) {
    // The point is flipped as a box one pixel high.
    QPoint at(pos.x, FlipY(pos.y, 1, w->height()));
    QWidget* target = w->childAt(at) ? w->childAt(at) : w;
    QPointF local = target->mapFrom(w, at);
    QPointF global = w->mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    Router::instance().handBack(target, &down);
    Router::instance().handBack(target, &up);
    // applyClickFocus() took the click focus out of the policy, so the click itself no longer
    // moves the focus and it is set here.
    if (w->property(kFocusOnClick).toBool()) w->setFocus(Qt::MouseFocusReason);
  });
}

void Window::programClicksFirst(bool on) {
  // Stored first, so that a widget made later gets it from buildNative().
  programTakesClicks_ = on;
  widgetOp([weak = weak_from_this()](QWidget* w) {
    if (auto self = std::static_pointer_cast<Window>(HoldOnQt(weak))) self->applyClickFocus(w);
  });
}

// Moves the click-focus bit out of the widget's policy and notes that in a property, so switching
// back restores it only where it was taken. Qt::StrongFocus, 11, becomes 9 and later 11 again.
// Calling it twice with the same setting changes nothing the second time.
void Window::applyClickFocus(QWidget* w) const {
  int policy = w->focusPolicy();
  if (programTakesClicks_ && (policy & Qt::ClickFocus)) {
    w->setProperty(kFocusOnClick, true);
    w->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy & ~Qt::ClickFocus));
  } else if (!programTakesClicks_ && w->property(kFocusOnClick).toBool()) {
    w->setProperty(kFocusOnClick, QVariant());
    w->setFocusPolicy(static_cast<Qt::FocusPolicy>(policy | Qt::ClickFocus));
  }
}

void Window::tabFocus(bool forward) {
  widgetOp([forward](QWidget* w) { Router::moveFocus(w, forward); });
}

void Window::setInputFocus() { runSlot(onSetInputFocus); }
void Window::killInputFocus() { runSlot(onKillInputFocus); }
void Window::resize(Size oldSize, Size newSize) { runSlot(onResize, ToValue(oldSize), ToValue(newSize)); }
void Window::lbDown(Point pos) {
  // The slot runs before the widget gets its click, so the program acts first. An override that
  // does not call this method leaves the widget without its click when programTakesClicks_ is set.
  runSlot(onLbDown, ToValue(pos));
  if (programTakesClicks_) defaultClick(pos);
}
void Window::lbUp(Point pos) { runSlot(onLbUp, ToValue(pos)); }
void Window::lbDblClick(Point pos) { runSlot(onLbDblClick, ToValue(pos)); }
void Window::rbDown(Point pos) { runSlot(onRbDown, ToValue(pos)); }
void Window::rbUp(Point pos) { runSlot(onRbUp, ToValue(pos)); }
void Window::motion(Point pos) { runSlot(onMotion, ToValue(pos)); }
void Window::paint() { runSlot(onPaint); }
void Window::wheel(Point pos, int amount) { runSlot(onWheel, ToValue(pos), NewArray({0, amount})); }

}  // namespace rt::gui
