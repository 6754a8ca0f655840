#pragma once
// KPCCELLGET: the single-line editor laid over a grid cell while it is
// edited. It takes every key itself: the editing keys go to the library's
// field editor on a picture edit engine; Up, Down, Enter and Tab end the edit
// after the column's valid block (store, commit, unlock); Esc cancels it
// (unlock, nothing stored); Alt+Down, Enter and Esc work the pick list.
// Either way the done block runs with the key. Keys the editor does not take
// go on to the grid. A date column may drop down a month calendar instead
// of a list (Alt+Down, Enter takes its day, Esc closes it).
//
// The editor lives in the grid's runtime thread; the grid's cell editing
// (celledit.cpp) makes one per edit and ends it through the done block.

#include <memory>
#include <string>

#include "library/controls/getutil.h"
#include "library/grid/browlist.h"
#include "runtime/core/value.h"

class kpcHiBrow;
class kpcCol;

class kpcCellGet : public kpcGetUtil {
 public:
  // The runtime edit's arguments: the grid as parent, the cell's rectangle.
  kpcCellGet(const rt::Value& oParent, const rt::Value& oOwner, rt::gui::Point aPos, rt::gui::Size aSize,
             const rt::Value& aPP = {}, bool lVisible = true);
  ~kpcCellGet() override;
  std::string className() const override { return "kpcCellGet"; }

  // Set by the cell editing before Create (and cPicture, cEuro, dataLink of the base).
  bool lJump = false;
  rt::Value bDone;  // (editor, key) when a key ends the edit
  int ColPos = 0;
  int ColCount = 0;
  rt::Value cAlias;              // the work area committed and unlocked (when text)
  std::weak_ptr<kpcHiBrow> oBrow;
  long lockedRecord = 0;         // the record the edit locked, when lNeedUnlock

  // State.
  bool lNeedUnlock = false;  // the edit locked the record: this editor releases it
  bool lActive = false;      // the edit is open (false from the moment a key ends it)
  bool lValidList = false;   // set by a valid block: reopen the list at nListItem
  int nListItem = 1;
  bool lEscList = false;     // Esc in the open list only closes it
  bool lAutoOpen = false;
  bool lOpenOnEmpty = false;
  bool lIseek = false;       // typing in the open pick list searches it
  bool lIsrch = false;       // that search began on an empty cell: Esc reloads the stored text
  bool lKill = false;        // the list lost the focus: its Esc cancels the edit
  bool lUseCal = false;      // the drop-down is the month calendar (oCal), not the list

  // Makes the control and the edit engine on the data link (status 2 without
  // one). nBuf: the text length (10 for a date; 0: the engine's buffer).
  kpcCellGet& Create(int nBuf, const std::string& cType);
  // Shows xData formatted, or (when empty) the data link's value again; the
  // shown text becomes the one the edit began with.
  kpcCellGet& SetData(const rt::Value& xData = {});
  // Writes the buffer through the data link; false when the store failed
  // (the editor stays open).
  bool GetData();
  // One key (see the head of this file).
  kpcCellGet& Keyboard(int nKey);
  // Stores cData into the column: typed by the column's type, through its
  // get block, under the grid's error trap when lErrorTrap, and gives the
  // focus to the grid. False when the trapped store failed (cErrorText to the
  // user log, then bErrorAction or a tone); the focus then stays.
  bool kpUnForm(kpcHiBrow& oBrow, kpcCol& oCol, const std::string& cData);
  // The window the focus should go to: the open list or calendar, else the editor.
  rt::Value focusTarget();
  // Shows the list at item nSelect and gives it the focus.
  void openlist(int nSelect);
  // Drops the edit's blocks, then destroys the editor with its drop button and list.
  void destroy();
  // The engine's buffer ("" before Create).
  std::string buffer() const;

  void keyboard(const rt::Value& key) override;
  void lbUp(rt::gui::Point pos) override;
  // The edit menu over the editor, when it is editable.
  void rbUp(rt::gui::Point pos) override;

 private:
  // Ends the edit by `nKey` (Up, Down, Enter, Tab): false while the date is
  // bad, the valid block refuses or the store fails.
  bool endEdit(int nKey, bool& handed);
  // Esc: the text as it began, nothing stored, the lock released.
  void cancelEdit();
  // The list keys; returns the key stage 2 goes on with.
  int listKey(int nKey);
  void closeList();
  void unlock();
  std::shared_ptr<kpcCol> column() const;
  std::shared_ptr<kpcBrowList> list() const { return oListBox.as<kpcBrowList>(); }

  bool ended_ = false;  // the done block ran: nothing more is shown
};

using kpcCellGetPtr = std::shared_ptr<kpcCellGet>;
