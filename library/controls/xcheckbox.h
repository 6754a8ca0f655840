#pragma once
// KPCXCHK: the check box of the free-standing (X) family, for a logical
// value on any window. It follows the X protocol (xprotocol.h): Space
// toggles the mark, Tab and Shift+Tab move the focus when the valid block
// lets them (or go to the window), Ins switches the insert mode, and every
// other key is swallowed. A click goes straight to the box with lWhenOff;
// without it, a click on an unfocused box only moves the focus, after the
// focused X control's valid block.

#include <memory>
#include <string>

#include "library/controls/toggleboxes.h"
#include "library/controls/xprotocol.h"
#include "runtime/core/value.h"

// kpXchk's arguments, NIL taking the defaults named.
struct XchkArgs {
  double nRow = 0, nCol = 0;  // grid row and column; pixel mode: x and y
  rt::Value cCaption;         // six blanks
  rt::Value oParent;          // kpSetParent()
  rt::Value oDlg;             // the window the keys go to (it holds `quit`)
  rt::Value bValid;           // NIL
  rt::Value bWhen;            // NIL
  rt::Value nGroup;           // 4
  rt::Value lTabStop;         // true
  rt::Value lEnterOn;         // true
  rt::Value lWhenOff;         // true
  rt::Value lEdit;            // true
  rt::Value cCompname;        // "8.MS Sans Serif"
  rt::Value bInsKey;          // NIL
  rt::Value lVisible;         // true
  rt::Value aSize;            // {w, h} pixels; empty: sized to its caption
  rt::Value lClipSib;         // true
  rt::Value lOvdPx;           // grid units even in a pixel mode
};

class kpcXchk : public kpcChkBox, public XMember {
 public:
  // Use kpXchk: it sets the members and realises the box.
  using kpcChkBox::kpcChkBox;
  std::string className() const override { return "kpcXchk"; }

  bool lWhenOff = true;        // a click goes straight to the box
  bool lListVisible = false;   // always false: the box has no list
  std::weak_ptr<rt::Object> oParentDlg;  // the window the keys go to

  // The keys of the X protocol for a check box (see the file comment).
  void keyboard(const rt::Value& key) override;
  // Takes the focus when editable and the when block allows; a box that is
  // not editable answers true and does nothing.
  bool ReceiveFocus(double nKey) override;
  // Focus in (getset): a box that is not editable hands the focus to the
  // window's focused X control; otherwise it becomes that control, comes
  // into view and shows its help text.
  void setInputFocus() override;
  void lbDown(rt::gui::Point pos) override;
  // A double click is one more press.
  void lbDblClick(rt::gui::Point pos) override;
  // Tab and Shift+Tab become the pseudo-keys while lKillTab holds.
  void handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) override;

  // The editable property: the stored flag; a logical enables or disables
  // the box, is stored and the previous flag returned (anything else changes nothing).
  bool editable() const { return editable_; }
  bool editable(const rt::Value& lEdit);

  rt::gui::Window& control() override { return *this; }
  std::shared_ptr<rt::gui::Window> parentDlg() const override {
    return std::dynamic_pointer_cast<rt::gui::Window>(oParentDlg.lock());
  }

 protected:
  void released() override;

 private:
  // The check box's own handling: Space toggles, Tab and Shift+Tab move the focus.
  void passOn(int code);

  bool editable_ = true;
};

using kpcXchkPtr = std::shared_ptr<kpcXchk>;

// Makes the box and realises it.
kpcXchkPtr kpXchk(const XchkArgs& args);
