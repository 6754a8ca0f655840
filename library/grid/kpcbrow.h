#pragma once
// KPCBROW: the library's grid. A runtime browse placed on the text grid with
// the library's parent and font, a key hook and the library's own keys
// (panning, insert mode, column width and freezing keys, the guard at the
// ends of a descending order) taken before the browse's own key handling,
// the marking of user navigation, page moves, the cell under a mouse
// position, keys posted from another window, focus routing to an open cell
// editor, and the members the editable grid and its cell editing share.
//
// A grid and all its methods belong to the runtime thread that made it.

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/browse/guibrowse.h"

// The construction arguments; NIL takes the default named.
struct BrowArgs {
  double nRow = 0, nCol = 0, nRowHt = 0, nColWd = 0;  // text rows and columns
  rt::Value oParent;    // kpSetParent()
  rt::Value cCompname;  // kpSetFont()
  rt::Value aPres;      // none; the font pair {15, cCompname} is added at the end
  rt::Value lTabStop;   // true
  rt::Value lVisible;   // false
  rt::Value cCursMode;  // "c": cell cursor; "r" row cursor; "n" none (any case)
  rt::Value lHscroll;   // true
  rt::Value lSizeCol;   // true
  rt::Value lSofTrak;   // true
  rt::Value lVscroll;   // true
};

class kpcBrow : public rt::GuiBrowse {
 public:
  // Builds the grid (not yet created) at the grid rectangle of `args` in its parent.
  explicit kpcBrow(const BrowArgs& args);
  std::string className() const override { return "kpcBrow"; }

  rt::Value aOldHdrClr;  // heading colours of the frozen columns, in freezing order
  rt::Value bInsKey;     // evaluated after Ins toggled insert mode
  rt::Value bSkipEval;   // SkipEval evaluates it with the grid
  rt::Value bKeyboard;   // key hook (key, grid) -> handled, while no cell editor is open
  std::string cEditKill;         // "save" or "cancel": a cell edit losing the focus
  std::string cJumpDir = "right";  // after an edit ended by Enter: right, nextrow, down, downx
  rt::Value lEdit;               // the cells may be edited
  bool lGetIsActive = false;     // a cell editor (or memo popup) is open
  rt::Value lJump;               // move on after an edit ended by Enter
  bool lListVisible = false;     // the open editor shows its list or calendar
  bool lOkEval = false;          // a user navigation is under way
  rt::Value nAltRowClr;          // stripe colour of every other row; NIL: none
  rt::Value oActvGet;            // the open cell editor
  int colIncKey = 1;             // widens the current column by colPxAdj
  int colDecKey = 1;             // narrows it
  int colPxAdj = 0;
  int frzLftkey = 1;             // FreezeLeft
  int unFrzKey = 1;              // UnFreeze
  bool lErrorTrap = false;       // a cell's value is stored under an error trap
  rt::Value bErrorAction;        // (grid, column, text, type) when such a store fails
  rt::Value cErrorText;          // written to the user log when such a store fails

  // The key hook, then the library keys, then the browse's own handling;
  // while a cell editor is open every key goes to the browse directly.
  void keyboard(const rt::Value& key) override;
  // Marks the record-moving requests (1 to 7 and 12) in lOkEval, then navigates.
  rt::Value navigate(int request, const rt::Value& u = {}, const rt::Value& o = {}) override;
  // Evaluates bSkipEval with the grid when it is a block.
  void SkipEval();
  // Widens column nCol (1-based, navigation order) by nAdjWdPX pixels (narrows when negative).
  kpcBrow& AdjColWd(int nCol, int nAdjWdPX);
  // Freezes the next column at the left, its heading darkened; nothing when all are frozen.
  kpcBrow& FreezeLeft();
  // Unfreezes every column and gives their headings their colours back.
  kpcBrow& UnFreeze();
  // {row, column} of the cell under {x, y} (the grid's pixels); {0, 0} over no column.
  rt::Value ItemFromPos(const rt::Value& aMsePos);
  // The cursor moves by the visible rows less one.
  kpcBrow& PageUp(bool lDehilite = true);
  kpcBrow& PageDown(bool lDehilite = true);
  // Posts a navigation key (or Enter) to the grid and returns true; false for other keys.
  bool remoteKey(const rt::Value& nKey);
  // The focus goes to the open editor's list, or to the editor, else to the grid.
  kpcBrow& setfocus();
  // Drops the grid's members (which may hold blocks that refer to it), then destroys it.
  void destroy();

 protected:
  // Runs `step` in the work area the grid shows: for the base grid the
  // current one; the editable grid selects its own table's area.
  virtual void inGridArea(const std::function<void()>& step);

 public:
  struct Placed;  // parent, pixel rectangle and presentation parameters

 private:
  kpcBrow(const BrowArgs& args, const Placed& placed);
  // The library keys (step 2 of the key handling); true when one took `key`.
  bool libraryKey(int key);
  // True when `key` (Up or Down) would leave a descending order: swallowed.
  // The record pointer is put back on its record afterwards.
  bool descendingEnd(int key);
};

using kpcBrowPtr = std::shared_ptr<kpcBrow>;

// Makes, realises and returns a kpcBrow. In a pixel mode (kpSetCoords() holds
// "px" and lOvdPx is not true) the four numbers are x, y, height and width in
// pixels.
kpcBrowPtr kpBrowse(const BrowArgs& args, const rt::Value& lOvdPx = {});
