#pragma once
// KPCXGET: the free-standing single-line field, for any window. It edits
// one value through its data link under a picture, with an optional
// drop-down value list opened by a small arrow button inside it, valid and
// when blocks, hot keys, a help line and focus colours, and follows the X
// protocol (xprotocol.h) with its window: Esc is posted as it is; Enter,
// PgDn, Down and Up (lEnterOn) and, with lRedirTab or lKillTab, Tab and
// Shift+Tab are validated and posted with the field; every other key edits
// the text (fieldeditor.h). A masked field never gives its text to the
// clipboard.

#include <memory>
#include <string>

#include "library/controls/entryfieldmouse.h"
#include "library/controls/xprotocol.h"
#include "runtime/core/value.h"

// kpXget's arguments, NIL taking the defaults named.
struct XgetArgs {
  double nRow = 0, nCol = 0;  // grid row and column; pixel mode: x and y
  rt::Value bDataLink;        // get/set block of the value; no block: the field is not made
  rt::Value oParent;          // kpSetParent()
  double nChars = 0;          // width in characters, for the default width
  rt::Value oDlg;             // the window the keys go to (it holds `quit`)
  rt::Value cPicture;         // ""
  rt::Value bValid;           // NIL
  rt::Value bWhen;            // NIL
  rt::Value cEuro;            // " "; "E": the system's decimal separator is a decimal key
  rt::Value aList;            // the drop-down value list; empty: none
  rt::Value lAutoOpen;        // true: the list opens on focus-in when the field is empty
  rt::Value nListHt;          // rows (pixel mode: pixels); from the item count
  rt::Value lEnterOn;         // true
  rt::Value lEdit;            // true
  rt::Value nGroup;           // 4
  rt::Value lTabStop;         // true
  rt::Value lAutoTab;         // false
  rt::Value cCompname;        // kpSetFont()
  rt::Value lVisible;         // true
  rt::Value lClipSib;         // accepted; the field always clips its siblings
  rt::Value nColWd;           // kpCalcWd(nChars) columns (x 10 in pixel mode)
  rt::Value nListWd;          // the field's width
  rt::Value nListCol;         // the field's column
  rt::Value nListRow;         // the field's row + 1
  rt::Value lAdjHt;           // true
  rt::Value bInsKey;          // NIL
  rt::Value lIseek;           // false: type-ahead search in the list
  rt::Value lWrap;            // false
  rt::Value lClick;           // false
  rt::Value aHiLiteClr;       // {16777216, -47}: colours with the focus
  rt::Value aActvClr;         // {16777216, -47}: colours without it
  rt::Value lOvdPx;           // grid units even in a pixel mode
};

class kpcXget : public EntryFieldMouse, public XMember {
 public:
  // Sets the field up from args; kpXget creates it.
  explicit kpcXget(const XgetArgs& args);
  std::string className() const override { return "kpcXget"; }

  rt::Value aActvClr;        // {foreground, background} without the focus
  rt::Value aHiLiteClr;      // with the focus
  bool lAutoOpen = true;     // the list opens by itself on focus-in when the field is empty
  bool lEscList = false;     // the list was closed with Esc since the focus last left
  bool lIseek = false;       // type-ahead search in the list
  bool lIsrch = false;       // the list opened by itself: type-ahead may change the text

  // Realises the edit and starts its engine over the data link (a number
  // right-aligns the field); then the list and its arrow button. False,
  // with nothing made, when the data link is no block.
  bool create(const XgetArgs& args);
  // Shows uData by the picture, or the data link's value when NIL. With
  // no source the text becomes cOriginal; the list's choice passes
  // "listbox" and keeps it. Returns the field.
  rt::Value setData(const rt::Value& uData = {}) override { return setData(uData, {}); }
  rt::Value setData(const rt::Value& uData, const rt::Value& source);
  // Stores the typed value (currentVal) through the data link and returns it.
  rt::Value getData() override;
  // The engine's type letter: C, N, D or L.
  char type() const { return Get ? Get->type() : 'U'; }
  void hide();
  void show();

  void keyboard(const rt::Value& key) override;
  bool ReceiveFocus(double nKey) override;
  // Focus gained (kpGetSet) and lost.
  void setInputFocus() override;
  void killInputFocus() override;
  // Tab and Shift+Tab become the pseudo-keys while lKillTab holds.
  void handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) override;

  rt::gui::Window& control() override { return *this; }
  std::shared_ptr<rt::gui::Window> parentDlg() const override {
    return std::dynamic_pointer_cast<rt::gui::Window>(oParentDlg.lock());
  }

 protected:
  void released() override;
  void takeLeftPress(rt::gui::Point pos) override { clickFocus(pos); }
  // The focus moves here past the focused X control's valid block.
  void takeRightPress() override;
  bool holdsFieldFocus() const override { return isQuit(); }

 private:
  struct Built;  // the place, grid and pixels worked out from the arguments
  kpcXget(const XgetArgs& args, const Built& built);
  // The list keys while the field has a list; returns the key the field
  // keys then see (0: none).
  double listKey(double nKey);
  void dropDown();  // Alt+Down: open or re-focus the list or calendar
  // Closes the list or calendar that shows.
  void closeList();
  // The field keys; false when none took the key (it goes on to the edit).
  bool fieldKey(double nKey, bool& moveOn);
  // Enter, PgDn, Down, Up, Tab and Shift+Tab: a date must be whole or
  // blank, a number settles at its decimal point, then the valid block.
  bool readyToLeave(double nKey);
  // A click: true when the focus moved here (or is here), the click passed on.
  bool clickFocus(rt::gui::Point pos);
  void makeList(const XgetArgs& args, const Built& built);
};

using kpcXgetPtr = std::shared_ptr<kpcXget>;

// Makes the field and creates it; returned also when the data link is no
// block (then uncreated and unusable).
kpcXgetPtr kpXget(const XgetArgs& args);
