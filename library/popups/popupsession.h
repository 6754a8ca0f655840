#pragma once
// What every modal popup of the library shares: the window made
// application-modal with its maximise button out of use, the input focus
// taken and handed back, the popup's own event loop in the calling thread,
// and the window destroyed at the end.
//
// A popup's state lives in its call; boxes open in several threads each run
// their own loop on their own thread's queue, so no answer reaches another
// caller. The program's end (rt::QuitPending: the quit, or the close of the
// main window) ends a popup as cancelled and stays for the thread's main
// loop, so the loops around it end too.

#include <functional>
#include <memory>
#include <string>

#include "library/controls/pushbuttons.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/value.h"

namespace popups {

class PopupSession {
 public:
  // Creates `box` (already configured), gives its drawing area the
  // background `background` (NIL: the library's), makes it
  // application-modal (unless `modal` is false) and disables its maximise
  // button. A popup that is not modal leaves the focus where it is at the end.
  PopupSession(kpcDlgPtr box, const rt::Value& background = {}, bool modal = true);
  ~PopupSession();
  PopupSession(const PopupSession&) = delete;
  PopupSession& operator=(const PopupSession&) = delete;

  const kpcDlgPtr& box() const { return box_; }
  // The drawing area as the parent value controls are made on.
  rt::Value area() const;
  // True when create() succeeded.
  bool created() const { return created_; }

  // Notes the object that holds the focus now as the one to give it back to.
  void rememberFocus();
  // Shows the box and gives it the focus (remembering the previous holder
  // unless rememberFocus ran); then the focus goes to `focus` when given.
  void show(const rt::Value& focus = {});

  // Fetches and dispatches events until `done` holds; `poll` in 1/100 s
  // bounds each wait so a flag set by another thread is seen (NIL: wait
  // for each event). Returns false when the program's end comes meanwhile.
  bool runUntil(const std::function<bool()>& done, const rt::Value& poll = {});
  // Fetches and dispatches until a close event has been dispatched.
  // Returns false when the program's end comes meanwhile.
  bool runUntilClose();

  // Ends the popup: modeless again, the focus back, the window destroyed.
  // Runs once; the destructor runs it when the popup has not.
  void end();

 private:
  kpcDlgPtr box_;
  bool modal_ = true;
  bool created_ = false;
  bool focusKept_ = false;
  bool ended_ = false;
  rt::Value lastFocus_;
};

// Destroys `window` with the windows in it, which empties the slots of
// every one of them, so that events still queued for them (a second click,
// a key typed ahead, a posted time-out) run no popup code that has
// returned.
void DestroyDisarmed(const std::shared_ptr<rt::gui::Window>& window);

// True when `key` (a key event's first parameter) is the key code `code`.
bool IsKey(const rt::Value& key, int code);

// A block that runs `action`, whatever it is called with.
rt::Value ActionBlock(std::function<void()> action);

// What a popup's push button looks like; NIL takes the button factory's default.
struct ButtonLook {
  rt::Value group;
  rt::Value font;
  rt::Value heightPixels;
};
// A push button on `area` at grid row `row`, column `col`, `width` columns
// wide, placed in rows and columns whatever the coordinate mode; pressing
// it (a click, or Enter while it has the focus) runs `action`.
std::shared_ptr<kpcPshBtn> PopupButton(const rt::Value& area, double row, double col, double width,
                                       const std::string& caption, std::function<void()> action,
                                       const ButtonLook& look = {});

// A block for a window's or control's keyboard slot: calls `handler` with
// the key (the whole code; 0 for fractional pseudo-keys) and the key value.
rt::Value KeyHandler(std::function<void(int code, const rt::Value& key)> handler);

// Posts the close event to `window`.
void PostClose(const rt::Value& window);
// Posts a keyboard event with `key` to `window`.
void PostKey(const rt::Value& window, const rt::Value& key);

// The columns a popup's window needs for the window manager's caption to
// show `title` whole beside the caption's icon and buttons.
double TitleColumns(const std::string& title);

}  // namespace popups
