#pragma once
// The library's multi-line edit: the runtime's on the grid, with an
// overwrite mode that follows the process-wide insert switch, Ctrl+U as
// undo, a block that shows the insert state, moving to the end of the text,
// appending a line, and the hover-tooltip protocol.

#include <memory>
#include <optional>
#include <string>

#include "library/controls/factory.h"
#include "library/controls/tooltipprotocol.h"
#include "runtime/core/value.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guimle.h"

// The factory's arguments, NIL taking the defaults named.
struct MleArgs {
  double nRow = 0, nCol = 0, nRowHt = 0, nColWd = 0;  // pixel mode: x, y, height, width
  rt::Value oParent;     // kpSetParent()
  rt::Value lEdit;       // true
  rt::Value lIgnoreTab;  // true
  rt::Value lTabStop;    // true
  rt::Value cCompName;   // kpSetFont()
  rt::Value lVisible;    // true
  rt::Value lWrap;       // true
  rt::Value lHscroll;    // false
  rt::Value lVscroll;    // true
  rt::Value lBorder;     // true
  rt::Value lUndo;       // true: undo, and Ctrl+U
  rt::Value nDisBgClr;   // -2
  rt::Value nBgClr;      // -47
  rt::Value nFgClr;      // black
  rt::Value lOvdPx;      // place on the grid even in a pixel mode
};

class kpcMle : public TipControl<rt::GuiMle> {
 public:
  // Every key reaches keyboard() first.
  explicit kpcMle(const MleArgs& args);
  std::string className() const override { return "kpcMle"; }

  rt::Value bInsKey;  // evaluated after Ins toggled the insert switch, and on getting the focus
  bool lUndo = true;  // Ctrl+U undoes
  int nVsf = 1;       // pixels the tip area leaves at the right: 21 with a vertical bar
  int nHsf = 1;       // and at the bottom: 21 with a horizontal bar

  // Ins toggles the insert switch; Ctrl+U undoes while lUndo; a printable
  // character in overwrite mode, with nothing marked in an editable edit,
  // replaces the character at the cursor (never a line end). Other keys go
  // to the runtime edit and the owner's keyboard block. A character typed or
  // pasted (Ctrl+V, Shift+Ins, and the text a drop or a middle click brings
  // as Ctrl+V) that no Windows-1252 byte holds goes in as
  // its plain letter, or not at all, and the user is told (unstorable.h).
  void keyboard(const rt::Value& key) override;
  void setInputFocus() override;
  // Shows the last line at the top and posts Down keys and End to this edit,
  // which bring the cursor to the end when they are handled.
  void goToEnd();
  // Appends cText as a new last line (no line break before it in an empty edit).
  void addRow(const std::string& cText);

 protected:
  TipRules rules() const override { return {1, nVsf, nHsf, 1, true, false, true}; }
  void released() override;

 private:
  kpcMle(const MleArgs& args, const Placement& place);
  // Replaces the character at the cursor by `ch` when overwrite mode applies.
  bool overwrite(int nKey);
  // The key's own handling (keyboard's, once the character it stands for is settled).
  void typeKey(const rt::Value& key);
  // Pastes the text `brought` with the key (a middle click's selection, a
  // drop), else the clipboard's, itself when it is brought or a character of
  // it has no Windows-1252 byte, and says so; false when the edit's own
  // paste takes it.
  bool pasteKnowingUnstorable(std::optional<rt::gui::BroughtText> brought);
};

// Make the edit, realise it and return it.
std::shared_ptr<kpcMle> kpMle(const MleArgs& args);
