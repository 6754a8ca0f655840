#pragma once
// The mouse of the entry fields a window holds, the data-entry field
// (kpcDEget) and the free-standing field (kpcXget): one set of handlers over
// the three points where their window protocols differ.

#include "library/controls/getutil.h"

class EntryFieldMouse : public kpcGetUtil {
 public:
  using kpcGetUtil::kpcGetUtil;

  // A press removes the tip, then the window's protocol takes it.
  void lbDown(rt::gui::Point pos) override;
  // The engine's cursor goes where the click put the edit's; in overwrite
  // mode the character under it is marked.
  void lbUp(rt::gui::Point pos) override;
  // A double click on a number field marks the whole number.
  void lbDblClick(rt::gui::Point pos) override;
  // A right press removes the tip; the protocol may move the focus here.
  void rbDown(rt::gui::Point pos) override;
  // A right release ends the tip's capture and, on the window's focused
  // field, pops the edit menu up where it was.
  void rbUp(rt::gui::Point pos) override;

 protected:
  // A left press under the window's protocol: the focus moves here (or is
  // here already) and the click goes on to the edit, or the press is refused.
  virtual void takeLeftPress(rt::gui::Point pos) = 0;
  // A right press: the focus moves here when the protocol lets it.
  virtual void takeRightPress() = 0;
  // True when this field is its window's focused field.
  virtual bool holdsFieldFocus() const = 0;
};
