#pragma once
// KPCDECHK: a check box for a logical value that is a field of a data-entry
// window. It follows the window's field protocol with its own departures: a
// hot key never ends the key's handling, Esc and PgDn go to the window with
// no lose-focus action, only Space reaches the box (and only while it is
// editable), a press that moves the focus here does not toggle it, and
// `editable` enables or disables the box.

#include <memory>
#include <string>

#include "library/controls/dataentryprotocol.h"
#include "library/controls/gridcoords.h"
#include "library/controls/toggleboxes.h"
#include "runtime/core/value.h"

// kpDEchk's arguments, NIL taking the defaults named.
struct DEchkArgs {
  double nRow = 0, nCol = 0;  // grid row and column; x and y in the window's pixel modes
  rt::Value bDataLink;        // the logical it shows and sets
  kpcDEwinPtr oDlg;           // the window that owns the box
  rt::Value oParent;          // kpSetParent()
  rt::Value bValid;           // NIL
  rt::Value bWhen;            // NIL
  rt::Value lEdit;            // false: the box starts disabled
  rt::Value lVisible;         // true
  rt::Value cCaption;         // six blanks
  rt::Value cCompname;        // "8.MS Sans Serif"
  rt::Value aSize;            // {width, height} pixels; NIL: sized to the caption
  rt::Value nDisBgClr;        // -2: the background while disabled
};

class kpcDEchk : public kpcChkBox, public DataEntryMember {
 public:
  // Sets the box up from args; kpDEchk creates it.
  explicit kpcDEchk(const DEchkArgs& args);
  std::string className() const override { return "kpcDEchk"; }

  std::weak_ptr<rt::Object> oParentDlg;  // the window (it holds its fields)
  rt::Value cOriginal = rt::Value("");   // the mark when editing began, set by the window

  // Creates the box, then applies `editable` and the grid columns it spans.
  bool create();
  // Does nothing: `editable` takes effect when set.
  void configure() {}
  // The flag; setting a logical enables or disables the box and returns the
  // previous flag (anything else changes nothing).
  bool editable() const { return editable_; }
  bool editable(const rt::Value& lEditable);

  void keyboard(const rt::Value& key) override;
  void ReceiveFocus(double nKey) { receiveFocus(nKey); }
  // Focus gained (getset).
  void setInputFocus() override;
  void lbDown(rt::gui::Point pos) override;
  void lbUp(rt::gui::Point pos) override;
  void lbDblClick(rt::gui::Point pos) override { lbDown(pos); }

  std::shared_ptr<kpcDEwin> parentDlg() const override;
  rt::gui::Window& control() override { return *this; }

 protected:
  Arrival arrive(double nKey, const rt::Value& aPos) override;
  // destroy() clears the field's members.
  void released() override;

 private:
  kpcDEchk(const DEchkArgs& args, const rt::Value& parent, GridRect grid);
  // The protocol's answer to a key in edit or add mode: false when the box's
  // own handling takes it (Space while editable).
  bool protocolKey(int nKey);

  bool editable_ = false;
  GridRect grid_;  // where the box stands on the grid
};

using kpcDEchkPtr = std::shared_ptr<kpcDEchk>;

// Makes the box and creates it.
kpcDEchkPtr kpDEchk(const DEchkArgs& args);
