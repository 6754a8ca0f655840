#pragma once
// KPCHIBROW: the editable grid. A kpcBrow over the records of one table (its
// alias), whatever work area is current, with columns built from a column
// description or from the table's structure, a cargo array on every column
// for in-place editing, an edit trigger on Enter or a double click, the
// settings cell editing reads, and an optional group-box border.
//
// Record navigation and field blocks: gridnavigation.cpp. In-place editing
// (kpmEditCell, kpmKillFocus, kpmJump): celledit.cpp.

#include <functional>
#include <memory>
#include <string>

#include "library/grid/kpcbrow.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

// Column cargo positions (1-based), read by the cell editing and the editor.
namespace cargo {
constexpr int kType = 1;
constexpr int kPicture = 2;
constexpr int kLength = 3;
constexpr int kEditable = 4;
constexpr int kValid = 5;
constexpr int kWhen = 6;
constexpr int kCaption = 7;
constexpr int kAlias = 8;
constexpr int kListSpec = 9;
constexpr int kEditBlock = 10;
}  // namespace cargo

// The 26 construction arguments; NIL takes the default named.
struct HiBrowArgs {
  double nRow = 0, nCol = 0, nRowHt = 0, nColWd = 0;  // text rows and columns
  rt::Value lJump;          // true: move on after an edit ended by Enter
  rt::Value lEdit;          // false: the cells may be edited
  rt::Value lShared;        // true: a cell edit locks the record first
  rt::Value oParent;        // it or an ancestor is a dialog
  rt::Value aCols;          // column description; NIL or empty: the table's structure
  rt::Value cCompname;      // kpSetFont()
  rt::Value aPres;          // the grid's nine default pairs
  rt::Value lTabStop;       // true
  rt::Value lVisible;       // false
  rt::Value cCursMode;      // "c"
  rt::Value lHscroll;       // true
  rt::Value lSizeCol;       // true
  rt::Value lSofTrak;       // true
  rt::Value lVscroll;       // true; also installs the position callbacks
  rt::Value cEuro;          // " "; "E": the decimal separator is a decimal key
  rt::Value bSkipEval;      // (grid, dialog) after a user navigation
  rt::Value cAlias;         // the alias of the current work area
  rt::Value cDefPict;       // "@!": picture of character columns from the structure
  rt::Value bInsKey;        // after Ins toggled insert mode
  rt::Value nBGclr;         // colour of the grid's background part
  rt::Value bDefColClrBlk;  // colour block of the columns from the structure
  rt::Value nAltRowClr;     // stripe colour
};

class kpcHiBrow : public kpcBrow {
 public:
  // Builds the grid, its callbacks and columns. Use Make, which also creates it.
  explicit kpcHiBrow(const HiBrowArgs& args);
  static std::shared_ptr<kpcHiBrow> Make(const HiBrowArgs& args);
  std::string className() const override { return "kpcHiBrow"; }

  rt::Value aMemobox;                     // the memo popup's 12 settings
  std::string cDatePict;                  // edit picture of date cells
  bool lDlgIsModal = false;               // the grid's dialog is not modeless
  bool lHasBorder = false;                // the grid lies in a group box of kpHiBrow
  std::weak_ptr<rt::GuiStatic> oBorder;   // that box
  rt::Value oMsgBoxOwner;                 // owner of the cell editing's notes
  rt::Value oParDlg;                      // the dialog the grid lies in (NIL when none)

  // ---- record navigation and field blocks (gridnavigation.cpp) ----
  // Moves at most nWantSkip records in the current work area, stopping on
  // the last or first record (lAppend: the end position counts as one step
  // forward). Returns the records moved.
  long kpmSkipper(long nWantSkip, bool lAppend = false);
  // A display-and-assign block of a field of the current area, formatted
  // with cPict; NIL when the area has no such field.
  rt::Value kpmFieldBlock(const std::string& cFieldName, const std::string& cPict);
  // The same bound to work area cAlias (alias text or number).
  rt::Value kpmFieldWBlock(const std::string& cFieldName, const rt::Value& cAlias, const std::string& cPict);

  // ---- in-place editing (celledit.cpp) ----
  // Starts editing the current cell: lock, when block, memo popup or the
  // in-cell editor. Returns the grid.
  kpcHiBrow& kpmEditCell(bool lShared, const std::string& cEuro);
  // An editor that lost the focus: saves (cEditKill "save" and valid) or
  // cancels, unless the focus went to its own list or button.
  void kpmKillFocus(const std::shared_ptr<class kpcCellGet>& oGet, bool lNeedUnlock, const rt::Value& cAlias);
  // Moves the cell cursor on after an edit, as cJumpDir says.
  void kpmJump();

  // With a border, the box first.
  void show();
  void hide();
  // The parent as users see it: the box's parent with a border.
  rt::Value setParent() const;
  // Drops the grid's own settings, then the grid base's.
  void destroy();

  void handleEvent(int event, const rt::Value& mp1, const rt::Value& mp2) override;

  // The grid's table: an alias text, or NIL for the current area.
  const rt::Value& alias() const { return cAlias_; }

 protected:
  void inGridArea(const std::function<void()>& step) override;

 private:
  // The init steps after the grid base's: run by Make once the grid is created.
  void init(const HiBrowArgs& args);
  void findDialog();
  void installNavigation(const rt::Value& hook, bool positions);
  void installEditTrigger(bool lShared, const std::string& cEuro);
  // One column per field of `structure`; one column per entry of the description.
  void addStructureColumns(const rt::Value& structure, const HiBrowArgs& args);
  void addSpecColumns(const rt::Value& aCols, const rt::Value& structure);
  // Makes column {aPP, heading line 2} with its blocks, colour block and
  // cargo, and adds it to the grid; returns it.
  std::shared_ptr<class kpcCol> addColumn(const rt::Value& aPP, const rt::Value& line2, const rt::Value& dataLink,
                                          const rt::Value& getBlock, const rt::Value& colorBlock,
                                          const rt::Value& cargoArray);
  using kpcBrow::addColumn;
  // A step of kpmJump that runs once the keys it posted have been handled:
  // when the grid's record is no longer `record`, Enter starts the next edit.
  void postJumpCheck(long record);
  // The record the grid's table is on.
  long gridRecNo();

  rt::Value cAlias_;
};

using kpcHiBrowPtr = std::shared_ptr<kpcHiBrow>;

// Runs `step` with the work area of `alias` (text or number) current, and the
// current area current again afterwards; NIL or "": in the current area.
void InArea(const rt::Value& alias, const std::function<void()>& step);

// Makes the grid (in a group box unless lBorder is false) and returns it, or
// the box when lFD and lBorder. In a pixel mode, unless lOvdPx, the four
// numbers are x, y, height and width in pixels.
rt::Value kpHiBrow(const HiBrowArgs& args, const rt::Value& lOvdPx = {}, const rt::Value& lFD = {},
                   const rt::Value& lBorder = {});
