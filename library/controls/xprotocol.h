#pragma once
// The protocol of the free-standing (X) controls, the field and the check
// box, which stand on any window: the window's `quit` member names the X
// control that last took the focus; Esc goes to the window as a keyboard
// event with no second parameter, and a validated Enter, PgDn, Down or Up
// (with lEnterOn), or Tab and Shift+Tab (with lRedirTab or lKillTab), with
// the control as the second parameter. A click on another X control first
// runs the focused one's valid block. Keys are posted, never handled by a
// call, so the window acts once the control's handling is over.

#include <memory>

#include "runtime/core/value.h"
#include "runtime/gui/window.h"

// The Tab pseudo-keys of the X family: Tab and Shift+Tab of a control with
// lKillTab, which the runtime never sees.
constexpr double kTabPseudoKey = 1039734.56;
constexpr double kShiftTabPseudoKey = 1039735.96;

// The class names that count as X controls (a substring test on the whole text).
constexpr char kXClassNames[] = "kpcXget_kpcXchk_kpcXdate_kpcXspin";

class XMember {
 public:
  virtual ~XMember() = default;

  rt::Value aHotKeys;   // {key, block} pairs; each block matching a key runs with the control
  rt::Value aHelpmsg;   // {status panel, help text} or NIL
  rt::Value aRCC;       // {row, first column, last column} for the scroll area
  rt::Value bValid;     // (control, key) -> may the focus leave; key 0 for a click
  rt::Value bWhen;      // (control, key) -> may the control take the focus
  rt::Value bInsKey;    // evaluated with no arguments after Ins switched the insert mode
  rt::Value oScrArea;   // the scroll area that keeps the control in view, or NIL
  bool lEnterOn = true;    // Enter, PgDn, Down and Up are validated and posted
  bool lRedirTab = false;  // a valid Tab or Shift+Tab is posted instead of moving the focus
  bool lKillTab = false;   // Tab and Shift+Tab become the pseudo-keys, and are posted when valid

  // ReceiveFocus: whether the control takes the focus arriving with nKey.
  virtual bool ReceiveFocus(double nKey) = 0;
  // The control as a runtime control.
  virtual rt::gui::Window& control() = 0;
  // The window the keys go to (oParentDlg), which holds `quit`; null once gone.
  virtual std::shared_ptr<rt::gui::Window> parentDlg() const = 0;

  // Blanks the help text (clrHelp): its panel gets the caption " ".
  void clrHelp();

 protected:
  // The window's `quit` member; NIL without a window.
  rt::Value quit() const;
  // Makes this control the window's focused X control.
  void becomeQuit();
  bool isQuit() const;
  // The focus goes back to the control in `quit`, when it holds one.
  void focusBackToQuit();
  // Posts nKey to the window as a keyboard event; mp2 this control or NIL.
  void postToWindow(double nKey, bool withControl);
  // Runs every hot-key block bound to nKey, in order; true when one was bound.
  bool runHotKeys(double nKey);
  // True when bValid is no block or answers true for (control, nKey).
  bool validates(double nKey);
  // True when bWhen is no block or answers true for (control, nKey).
  bool whenAllows(double nKey);
  // Ins: the insert switch (SET 29) flips, then bInsKey runs.
  void toggleInsertMode();
  // Focus arrived: this control becomes `quit`, the scroll area brings it
  // into view and its help text shows.
  void arrive();
  // The click rule: when another X control holds `quit` and has a valid
  // block, that block runs with (that control, 0); false gives the focus
  // back to it. True when the focus may move here.
  bool focusedControlLetsGo();
  // The click rule, then the focus: true when the focus moved here.
  bool takeFocusOnClick() { return focusedControlLetsGo() && ReceiveFocus(0); }
  // The first parameter of `event` as the control's handlers take it: a Tab
  // or Shift+Tab key becomes its pseudo-key while lKillTab holds.
  rt::Value killTab(int event, const rt::Value& mp1) const;
  // The window forgets this control as its focused one.
  void leaveWindow();
};

// The X member `value` holds, or null.
XMember* AsXMember(const rt::Value& value);
// True for an X control's class name.
bool IsXClassName(const std::string& name);
// True for Tab, Shift+Tab and their pseudo-keys.
bool IsTabKey(double nKey);
