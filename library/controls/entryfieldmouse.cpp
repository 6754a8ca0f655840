/*
 * Handles the mouse for entry fields: presses are passed to the derived class's focus protocol,
 * and releases and double clicks adjust the cursor or marking before the base class runs.
 */
#include "library/controls/entryfieldmouse.h"

#include "runtime/core/array.h"
#include "runtime/core/sets.h"

void EntryFieldMouse::lbDown(rt::gui::Point pos) {
  buttonDown();
  takeLeftPress(pos);
}

void EntryFieldMouse::lbUp(rt::gui::Point pos) {
  if (hasEngine()) {
    const controls::Marking marked = queryMarking();
    Get->setPos(marked.start);
    const bool insertMode = rt::Set(rt::set::kInsert).logicalOr(false);
    // A plain click at position 4 marks 4 to 5; a dragged marking is left alone.
    if (marked.length() == 0 && !insertMode) setMarked(rt::NewArray({marked.start, marked.start + 1}));
  }
  kpcGetUtil::lbUp(pos);
}

void EntryFieldMouse::lbDblClick(rt::gui::Point pos) {
  if (hasEngine() && Get->type() == 'N') markWholeText(bufferLength + 1);
  kpcGetUtil::lbDblClick(pos);
}

void EntryFieldMouse::rbDown(rt::gui::Point) {
  buttonDown();
  takeRightPress();
}

void EntryFieldMouse::rbUp(rt::gui::Point pos) {
  buttonUp();
  if (holdsFieldFocus()) popEditMenu(rt::gui::ToValue(pos));
}
