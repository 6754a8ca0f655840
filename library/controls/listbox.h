#pragma once
// The library's list box: the runtime list box on the grid, whose arrow keys
// may wrap around, where a single click may choose an item, and whose wheel
// moves the mark one item a notification. The entry fields drop one down as
// their pick list; the choice popups show one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guilistbox.h"

class kpcListBox : public rt::GuiListBox {
 public:
  // Use kpListBox: it sets the members and realises the box.
  using GuiListBox::GuiListBox;
  std::string className() const override { return "kpcListBox"; }

  bool lWrap = false;   // single mode: Up on the first item marks the last, Down on the last the first
  bool lClick = false;  // single mode: a click chooses the item, as a double click does

  // Every key reaches the program first. A wrap move marks the item and
  // ends there. Otherwise the list handles the key as the runtime's does (its
  // own keys move the mark, Enter chooses the marked item) and then hands it
  // to the keyboard slot the owner installed.
  void keyboard(const rt::Value& key) override;
  // Releases the capture and posts the choice (lClick, single mode) or the
  // mark of the item under the pointer to the box itself.
  void lbUp(rt::gui::Point pos) override;
  // Posts Up to the box when the wheel turned away from the user, else Down.
  void wheel(rt::gui::Point pos, int amount) override;

 private:
  // True when `code` wrapped the mark around (and marked the new item).
  bool wrapped(int code);
  // The first marked item once the native list has taken the keys handed to it; 0 for none.
  int markedItem();
};

// The factory's arguments, NIL taking the defaults named.
struct ListBoxArgs {
  double nRow = 0, nCol = 0;  // pixel mode: x and y in pixels
  rt::Value aArray;           // the item texts (required)
  rt::Value cMode;            // first letter, any case: "M" multiple, "E" extended, else single
  rt::Value oParent;          // kpSetParent()
  rt::Value nRowHt;           // empty: 0.75 rows an item (pixel mode: 15 pixels)
  rt::Value nColWd;           // empty: the widest item x 0.83 + 2.5 columns (pixel mode: x 10)
  rt::Value lVscroll;         // true
  rt::Value lHscroll;         // false
  rt::Value lTabStop;         // true
  rt::Value cCompname;        // kpSetFont()
  rt::Value lVisible;         // true
  rt::Value lAdjHt;           // true: the height shows whole items only
  rt::Value aPres;            // presentation parameters; the font pair is appended
  rt::Value lWrap;            // false
  rt::Value lClick;           // false
  rt::Value lOvdPx;           // place on the grid even in a pixel mode
  rt::Value aColor;           // {foreground, background}: {16777216, 33554431}, black on white
  rt::Value lPopup;           // false; true: a popup window over the parent (GuiListBox::popup)
};

// The list box, created and filled with aArray's items in order.
std::shared_ptr<kpcListBox> kpListBox(const ListBoxArgs& args);

// What one key of a pick list's type-ahead search (kpmListKeys) does.
struct TypeAheadMatch {
  int item = 0;                          // the item to mark; 0: nothing changes
  std::optional<std::string> fieldText;  // the field's new text, when the search text matched
};

// The search for one key while a field's pick list has the focus: the search
// text is the field's text trimmed, with the typed character (32-255)
// appended or, for Backspace, its last character removed, lower-cased. The
// first item whose first N characters, trimmed and lower-cased, equal it
// (N its length) is marked and gives the field those N characters. When none
// does, the text without its last character is searched the same way and
// only marks. Nullopt for any other key.
std::optional<TypeAheadMatch> ListTypeAhead(const std::vector<std::string>& items,
                                            std::string_view fieldText, int nKey);
