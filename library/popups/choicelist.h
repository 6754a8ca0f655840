#pragma once
// The list of the list choice and the list menu: the runtime list box with
// wrapping at its ends and choosing by one click, as single-selection
// lists of the library do.

#include "runtime/core/value.h"
#include "runtime/gui/controls/guilistbox.h"

namespace popups {

class ChoiceList : public rt::GuiListBox {
 public:
  using GuiListBox::GuiListBox;
  std::string className() const override { return "ChoiceList"; }

  // Set before create(). In single mode: Up on the first item marks the
  // last and Down on the last marks the first.
  bool wrap = false;
  // In single mode: releasing the left button chooses the marked item
  // (posts the item-selected event to the list).
  bool clickChooses = false;

  // Makes the list, taking keys first when it wraps.
  bool create();
  void keyboard(const rt::Value& key) override;
  void lbUp(rt::gui::Point pos) override;
  // The first marked item's number, 0 when none is marked.
  int FirstMarked() const;
};

}  // namespace popups
