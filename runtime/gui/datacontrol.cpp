/*
 * Moves a value between a control and its data link block: setData() evaluates the block only for
 * NIL, and getData() passes it the shown value.
 */
#include "runtime/gui/datacontrol.h"

#include "runtime/core/codeblock.h"

namespace rt::gui {

Value DataControl::setData(const Value& value) {
  showData(value.isNil() && dataLink.isBlock() ? Eval(dataLink) : value);
  setChanged(false);
  return editBuffer();
}

Value DataControl::getData() {
  Value shown = editBuffer();
  if (dataLink.isBlock()) Eval(dataLink, shown);
  return shown;
}

}  // namespace rt::gui
