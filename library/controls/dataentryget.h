#pragma once
// KPCDEGET: the single-line field of a data-entry window. It shows and edits
// one value through its data link under a picture, and follows the window's
// field protocol: view mode hands every key to the window; in edit and add
// mode the ring keys validate and move, Esc and PgDn go to the window as
// cancel and save, hot keys replace a key, and every other key edits the
// text. The window's key handler drives `editable`, configure(), setData()
// and getData() by its mode.

#include <memory>
#include <optional>
#include <string>

#include "library/controls/dataentryprotocol.h"
#include "library/controls/entryfieldmouse.h"
#include "library/controls/listbox.h"
#include "runtime/core/value.h"

// kpDEget's arguments, NIL taking the defaults named.
struct DEgetArgs {
  double nRow = 0, nCol = 0;  // grid row and column; x and y in the window's pixel modes
  rt::Value bDataLink;        // get/set block of the value
  kpcDEwinPtr oDlg;           // the window that owns the field
  rt::Value oParent;          // kpSetParent()
  double nChars = 0;          // width in characters, for the default width
  rt::Value cPicture;         // ""
  rt::Value bValid;           // NIL
  rt::Value bWhen;            // NIL
  rt::Value aPicklist;        // the pick list's items; none when empty
  rt::Value lAutoOpen;        // true: an empty field opens its drop-down on focus
  rt::Value nListHt;          // list rows: the items x 0.91, 0.86 or 0.76 (under 4, 8, more), 2 to 10
  rt::Value lIseek;           // false: typing in the open list searches it
  rt::Value lWrap;            // false: Up and Down wrap around in the list
  rt::Value lClick;           // false: a single click in the list chooses
  rt::Value nListWd;          // the field's width
  rt::Value nListCol;         // the field's column
  rt::Value nListRow;         // the row below the field
  rt::Value lAdjHt;           // true: the list shows whole items only
  rt::Value lEdit;            // false: starts in view state
  rt::Value cCompname;        // kpSetFont()
  rt::Value lVisible;         // true
  rt::Value nColWd;           // kpCalcWd(nChars) columns (x 10 pixels in pixel mode)
  rt::Value lAutoTab;         // the window's lAutoTab
  rt::Value aViewClr;         // {16777216, -2}; a number: the background alone
  rt::Value aHiLiteClr;       // {16777216, -47}
  rt::Value aEdtClr;          // {16777216, -47}
};

class kpcDEget : public EntryFieldMouse, public DataEntryMember {
 public:
  // Sets the field up from args; kpDEget creates it.
  explicit kpcDEget(const DEgetArgs& args);
  std::string className() const override { return "kpcDEget"; }

  rt::Value aEdtClr;     // colours while editable and not focused
  rt::Value aHiLiteClr;  // colours while focused
  rt::Value aViewClr;    // colours while not editable
  bool lEscList = false;  // the list was closed with Esc since the focus last left
  bool lAutoOpen = true;  // an empty field opens its drop-down when it gets the focus
  bool lIseek = false;    // typing in the open list searches it
  bool lIsrch = false;    // a search was started by opening the list on focus

  // Realises the edit and starts its engine over the data link; a numeric
  // value right-aligns the field. False, with nothing made, when the data
  // link is no block.
  bool create();
  // The runtime edit's settings, the arrow button made again when it is
  // missing, and the colours of the current state.
  void configure();
  // Shows uData by the picture, or the data link's value when NIL; on the
  // focused field the caret goes where the engine's cursor is. Returns the field.
  rt::Value setData(const rt::Value& uData = {}) override;
  // Stores the typed value (currentVal) through the data link; returns the link's answer.
  rt::Value getData() override;

  // The protocol (see dataentryprotocol.h and the file comment).
  void keyboard(const rt::Value& key) override;
  // ReceiveFocus: true when this field took the focus (or the window is in view mode).
  bool ReceiveFocus(double nKey);
  // Focus gained (kpGetSet) and lost.
  void setInputFocus() override;
  void killInputFocus() override;

  void noteActivity() override { restartTimer(); }

  std::shared_ptr<kpcDEwin> parentDlg() const override;
  rt::gui::Window& control() override { return *this; }
  bool listVisible() const override { return lListVisible; }

 protected:
  // A press in view mode focuses the window; otherwise the focus moves here
  // past the focused field's valid block, or the press is refused.
  void takeLeftPress(rt::gui::Point pos) override;
  void takeRightPress() override;
  bool holdsFieldFocus() const override { return isActive(); }
  Arrival arrive(double nKey, const rt::Value& aPos) override;
  // destroy() clears the field's members.
  void released() override;
  // A date must be whole or blank; a number settles at its decimal point.
  bool readyToLeave() override;
  // The lose-focus action: the list state forgotten, the editable colours.
  void leave() override;

 private:
  struct Built;  // the place, grid, pixels and view colours worked out from the arguments
  kpcDEget(const DEgetArgs& args, const Built& built);

  std::optional<ListBoxArgs> listArgs_;  // the pick list, until create() makes it
  // A press on the arrow button closed the list and went no further: the
  // arrow acts once the focus is back in the field.
  bool arrowClosedList_ = false;
  // Every key but the hot keys, in the protocol's order; true when the
  // typing asks to move on (auto-tab).
  bool protocolKey(int nKey);
  // The drop-down keys while the field has one (lUseList): Alt+Down opens or
  // toggles it; Esc, Enter, PgDn, Tab and Shift+Tab close a drop-down that
  // shows. Returns the key the protocol goes on with (0: consumed).
  int dropDownKey(int nKey);
  // Alt+Down: opens the calendar pop-up (on today's date when the field is
  // empty), or, when the pop-up has just closed itself, only takes the focus back.
  void dropDown(bool fromThisField);
  // Closes the drop-down that shows.
  void closeDropDown();
  // Opens the pick list on the first item that begins with the field's text.
  void openListOnText();
  // Makes the pick list and its arrow button, and wires them to the field.
  void makePickList();
  bool hasCalendar() const { return aCalParams.isArray() && !aCalParams.array()->empty(); }
  // After every key in edit or add mode: the edit in step with the engine,
  // the auto-tab key posted to the field itself, the timer restarted.
  void finishKey(bool moveOn);
};

using kpcDEgetPtr = std::shared_ptr<kpcDEget>;

// Makes the field and creates it; returned also when the data link is no
// block (then uncreated and unusable).
kpcDEgetPtr kpDEget(const DEgetArgs& args);
