#pragma once
// What every window object shares: parent and owner, position and size,
// presentation parameters, show/hide/enable/destroy, the callback slots and
// the event dispatch.
//
// Threads: a Window belongs to the runtime thread that made it; events for it
// go to that thread's queue. Its native widget lives in the Qt thread and is
// reached only through queued operations. What the object can know itself
// (position, size, visibility) is cached here, so reading it never waits.
//
// The Qt side (the widget, and the hooks a window class builds it with) is
// named here only through the opaque QWidget pointer; window_qt.h holds
// what works on it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/geometry.h"

class QWidget;

namespace rt::gui {

class Router;
class WindowDevice;
struct NativeWidget;  // the widget's guarded pointer (window_qt.h)

// Presentation parameter numbers.
namespace pp {
constexpr int kForeground = 2;
constexpr int kBackground = 4;
constexpr int kDisabledBackground = 12;
constexpr int kFont = 15;
}  // namespace pp

// Creation status.
enum Status { kNotCreated = 0, kCreated = 1, kFailed = 2 };

class Window : public Object, public EventOwner {
 public:
  // `parent`: the window this one lies in (NIL: the desktop). `pos` is the
  // lower-left corner in the parent's pixels, y up. `presParams` is NIL or an
  // array of {id, value} pairs. Nothing native exists before create().
  Window(const Value& parent, const Value& owner, Point pos, Size size, const Value& presParams,
         bool visible);
  ~Window() override;

  // Set before create().
  Value parent;
  Value owner;
  bool visible = true;
  bool tabStop = false;
  int group = 0;  // 1 first of a group, 2 inside, 3 last
  bool clipSiblings = false;
  bool clipChildren = false;

  // Callback slots: blocks evaluated with (mp1, mp2, self); NIL for none.
  // Every block slot (these and those of the window classes) is emptied when
  // the window is destroyed, so that a block referring to its own window
  // does not keep it alive.
  Value onKeyboard;  // (key, NIL, self)
  Value onSetInputFocus;
  Value onKillInputFocus;
  Value onResize;  // (old size, new size, self)
  Value onLbDown;  // ({x, y}, NIL, self)
  Value onLbUp;
  Value onLbDblClick;
  Value onRbDown;
  Value onRbUp;
  Value onMotion;
  Value onWheel;  // ({x, y}, {0, amount}, self); amount > 0 away from the user
  // Run when the window needs painting: it was shown, resized or
  // invalidated (NIL, NIL, self).
  Value onPaint;
  // Block that checks an edit control's value, evaluated with (self).
  Value validate;
  // Free slot the program keeps its own objects in (a window's focused
  // free-standing control, a static's parts); dropped when the window goes.
  Value quit;

  // Evaluates `validate` with this control: true when it accepts (or there is none).
  bool validateData();

  // Makes the native window and returns true (status 1); false and status 2
  // when the parent has no native window. REQUIRES: held by a shared_ptr.
  bool create();
  // Removes the native window with those of the children; status back to 0.
  void destroy();
  int status() const { return status_; }

  void show();
  // A top-level window shows from now on without taking the focus from the
  // window that has it (the window manager leaves the focus where it is).
  void showWithoutFocus();
  void hide();
  bool isVisible() const;
  void enable();
  void disable();
  bool isEnabled() const;
  void toFront();
  // Asks for a repaint: the native window repaints, and a paint event
  // reaches the program's paint handler.
  void invalidateRect();
  // The mouse pointer over this window: 1 the arrow, 4 the four-way move
  // pointer (dragging); other numbers give the arrow.
  void setPointer(int systemPointer);
  // The text the window shows as a tip while the pointer rests on it
  // (program text); "" shows none. Kept for a window not created yet.
  void setTipText(const std::string& text);
  std::string tipText() const;
  // Places the window. Called from a runtime thread, the placement is made
  // before the call returns, with what follows from it: the sizes of the
  // children it moves (a dialog's drawing area) are current, so the program
  // can place the next control by them at once. The Qt thread's own calls
  // are queued.
  void setPos(Point pos);
  void setSize(Size size);
  void setPosAndSize(Point pos, Size size);
  Point currentPos() const;
  Size currentSize() const;

  // Presentation parameters: sets `id` and returns its previous value (NIL when unset).
  Value setPresParam(int id, const Value& value);
  Value presParam(int id) const;
  // The whole list as {{id, value}, ...}.
  Value presParams() const;
  void setColorFG(long long colour) { setPresParam(pp::kForeground, Value(colour)); }
  void setColorBG(long long colour) { setPresParam(pp::kBackground, Value(colour)); }
  void setFontCompoundName(const std::string& name) { setPresParam(pp::kFont, Value(name)); }

  // Program-first input: with true, every key typed on this control
  // (characters, Ins, arrows, Space, Enter included) reaches the program
  // first and the native control sees none; keyboard() hands back what the
  // program does not take (defaultKey). The Qt thread never waits for that.
  void programKeysFirst(bool on) { programTakesKeys_ = on; }
  // The same for mouse presses, releases and double clicks: a press the
  // program refuses never reaches the native control (no toggle, no focus
  // move); lbDown() hands an accepted one back (defaultClick).
  void programClicksFirst(bool on);
  // Hands `key` to the native control for its own handling: typing,
  // stepping, a list's wrap, moving a list's selection or an edit's cursor.
  void defaultKey(int key);
  // True when the native control uses `key` itself (moves a list's mark,
  // types into an edit): what keyboard() with no slot hands back.
  bool nativeUsesKey(int key) const;
  // Hands a left click at `pos` to the native control, which toggles,
  // activates or takes the focus as a click does.
  void defaultClick(Point pos);
  // Moves the input focus to the next (or previous) tab stop of this
  // window's top-level window, from this window or, for a top-level
  // window, from the control that has the focus.
  void tabFocus(bool forward);

  // Routes every mouse event to this window until released.
  void captureMouse(bool capture);
  // True when this window holds the input focus.
  bool hasInputFocus() const;

  // Hands an event fetched with AppEvent to the handler it is for.
  virtual void handleEvent(int event, const Value& mp1, const Value& mp2);

  // Handlers. Each runs its slot. keyboard() with no slot hands a key the
  // native control uses back to it (defaultKey) and passes any other key to
  // the parent window, so keys a control does not take reach its window;
  // at the top, Tab and Shift+Tab move the focus. lbDown() of a control
  // that takes clicks first hands the click back after its slot.
  virtual void keyboard(const Value& key);
  virtual void setInputFocus();
  virtual void killInputFocus();
  // While setInputFocus runs: the focus comes back to this control with its
  // window (the window active again, a box over it gone), this control
  // having held it when the window lost it. The control may go on where it
  // was (its caret), as nothing of it moved meanwhile.
  bool focusCameBack() const { return focusCameBack_; }
  virtual void resize(Size oldSize, Size newSize);
  virtual void lbDown(Point pos);
  virtual void lbUp(Point pos);
  virtual void lbDblClick(Point pos);
  virtual void rbDown(Point pos);
  virtual void rbUp(Point pos);
  virtual void motion(Point pos);
  virtual void wheel(Point pos, int amount);
  virtual void paint();

  QueuePtr ownerQueue() const override { return queue_.lock(); }
  // The live children made with this window as parent, in creation order.
  Value children() const;
  // The parent as a window; null for the desktop.
  std::shared_ptr<Window> parentWindow() const;
  // This object as a program value.
  Value self() { return Value(shared_from_this()); }
  // Posts an event for this object to its thread's queue. Any thread.
  void post(int event, const Value& mp1 = Value(), const Value& mp2 = Value());
  // Posts the user's keyboard or mouse input for this object, which
  // DropPendingInput may take back. Qt thread.
  void postInput(int event, const Value& mp1 = Value(), const Value& mp2 = Value());

  // How the native control uses keys itself when the program does not take
  // them all: which keys it keeps and which go to the program as events.
  // Reading is a read-only text's: moving, scrolling, marking and copying;
  // Enter, Space and the characters, which it has no use for, go on.
  enum class KeyUse { None, Buttons, Lists, Typing, Spin, Reading, MultiLine, All };

  // The surface presentation spaces draw on to show drawing in this window
  // (made on first use, one per window).
  std::shared_ptr<WindowDevice> windowDevice();

  // Qt thread only: the native widget, null before create and after destroy.
  QWidget* widget() const;

 protected:
  // Builds the native widget. Runs in the Qt thread with the parent's widget
  // (null for a top-level window); must not run program code. Events are
  // routed once it returns.
  virtual QWidget* makeWidget(QWidget* parentWidget) = 0;
  // Width of the frame around the widget: a top-level window's outer size
  // includes its caption and border; controls have none.
  struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
  };
  virtual Frame frame() const { return {}; }
  // Runs when the native window is gone (destroy(), or the parent's): drops
  // references that would keep objects alive in a cycle, the class's block
  // slots among them. An override calls its base class's.
  virtual void released() {}
  // The widget that holds this window's children (the drawing area of a
  // dialog holds them itself). Qt thread only.
  virtual QWidget* childHost() const { return widget(); }
  // The widget that holds this window was resized. The default keeps the
  // window's offset from the holder's lower-left corner. Qt thread.
  virtual void parentResized() { placeNative(); }
  // Runs after the widget took the position and size of this object. Qt thread.
  virtual void nativePlaced() {}
  // Puts the widget where the cached position and size say, then the
  // children in it. Qt thread.
  void placeNative();

  // Runs `op` on the widget in the Qt thread after the operations queued
  // before it; nothing when there is no widget by then. Returns at once.
  // Defined in window_qt.h.
  template <class W = QWidget, class F>
  void widgetOp(F op);
  // Runs `query` on the widget in the Qt thread and returns its answer; the
  // default R when there is no widget. The calling thread waits. Defined in
  // window_qt.h.
  template <class R, class W = QWidget, class F>
  R widgetQuery(F query) const;

  // Sets how the native control uses keys (see KeyUse).
  void setKeyUse(KeyUse use) { keyUse_ = use; }
  KeyUse keyUse() const { return keyUse_; }
  // Evaluates a slot with (mp1, mp2, self); NIL when the slot holds no block.
  Value runSlot(const Value& slot, const Value& mp1 = Value(), const Value& mp2 = Value());
  // True when the font parameter names the symbol face (its letters are glyphs).
  bool usesSymbolFace() const;
  // Applies the presentation parameters to the widget. Qt thread only.
  virtual void applyPresParams(QWidget* w);
  // Takes a new cached size (the Qt thread reports one). Subclasses that
  // cache more may extend it.
  void cacheGeometry(Point pos, Size size);

 private:
  friend class Router;
  void buildNative(QWidget* parentWidget, bool& ok);
  // A control that takes clicks first gets the focus from the program, not from a click.
  void applyClickFocus(QWidget* w) const;
  void markDestroyed();
  void releaseSlots();

  std::weak_ptr<EventQueue> queue_;  // of the thread that made the object
  std::atomic<int> status_{kNotCreated};
  std::atomic<KeyUse> keyUse_{KeyUse::None};
  std::atomic<bool> programTakesKeys_{false};
  std::atomic<bool> programTakesClicks_{false};
  // The native widget, read and written only in the Qt thread; shared so
  // that the object's end can hand it to the Qt thread for deletion.
  std::shared_ptr<NativeWidget> native_;

  mutable std::mutex mutex_;  // guards the cached state below
  Point pos_;
  Size size_;
  bool shown_ = true;
  bool enabled_ = true;
  std::string tipText_;
  std::vector<std::pair<int, Value>> presParams_;
  std::shared_ptr<WindowDevice> device_;
  // The outer size the native window last had, to report size changes
  // whoever made them. Qt thread only.
  Size nativeSize_;
  // Placements the program asked for that the Qt thread has not made yet:
  // while there are any, the native geometry is older than the cache.
  std::atomic<int> placementsInFlight_{0};
  // Children stay alive while this window exists natively, as the program
  // may keep no reference to a control it made; destroy() lets them go.
  std::vector<std::shared_ptr<Window>> children_;
  // The focus went with the window at the last kKillInputFocus; it came back
  // so at the kSetInputFocus being handled. Owning thread only.
  bool focusLeftWithWindow_ = false;
  bool focusCameBack_ = false;
};

using WindowPtr = std::shared_ptr<Window>;

// The runtime object of `value`, or null when it is no window.
inline WindowPtr AsWindow(const Value& value) { return value.as<Window>(); }

}  // namespace rt::gui
