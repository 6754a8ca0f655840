/*
 * Holds a column's two cell groups and its presentation parameters, and joins the column to a
 * browse. The constructor only stores what it is given; create() then links the groups to the
 * column and offers it to the browse, and attach() records the browse it belongs to. Until then
 * browse() is null and parameter changes ask for no repaint.
 */
#include "runtime/gui/browse/guicolumn.h"

#include <algorithm>

#include "runtime/core/array.h"
#include "runtime/gui/browse/guibrowse.h"

namespace rt {

GuiColumn::GuiColumn(const Value& parent, const Value&, gui::Point pos, gui::Size size, const Value& presParamList,
                     bool)
    : heading(std::make_shared<GuiCellGroup>()), dataArea(std::make_shared<GuiCellGroup>()),
      parent_(parent.as<GuiBrowse>()), pos_(pos), size_(size) {
  // Pairs are appended unchecked, and lookups take the first match: of {116, 10} and {116, 20}
  // given here, presParam(116) returns 10. The groups get no parent yet, as shared_from_this()
  // cannot work inside a constructor.
  if (presParamList.isArray())
    for (const Value& pair : presParamList.array()->items)
      if (pair.isArray() && pair.array()->get(1).isNumber())
        presParams_.emplace_back(pair.array()->get(1).intOr(0), pair.array()->get(2));
}

bool GuiColumn::create(const Value& parent, const Value&, gui::Point pos, gui::Size size, const Value& presParamList,
                       bool) {
  if (presParamList.isArray())
    for (const Value& pair : presParamList.array()->items)
      if (pair.isArray()) setPresParam(pair.array()->get(1).intOr(0), pair.array()->get(2));
  // Defaults keep the constructor's values: a width of 0 ignores the whole size, and {0, 0} never
  // moves the column.
  if (size.w > 0) size_ = size;
  if (pos.x != 0 || pos.y != 0) pos_ = pos;
  heading->create(self());
  dataArea->create(self());
  created_ = true;
  // A parent passed here wins over the constructor's. The browse() test keeps a column that
  // already has a browse from being added again.
  std::shared_ptr<GuiBrowse> owner = parent.isNil() ? parent_.lock() : parent.as<GuiBrowse>();
  if (owner && !browse()) owner->addColumn(self());
  return true;
}

void GuiColumn::attach(const std::shared_ptr<GuiBrowse>& owner) {
  browse_ = owner;
  // Linked again because the groups reach the browse through their column, even if they were
  // replaced or create() has not run.
  heading->setParent(self());
  dataArea->setParent(self());
}

Value GuiColumn::setPresParam(int id, const Value& value) {
  auto found = std::find_if(presParams_.begin(), presParams_.end(), [id](const auto& p) { return p.first == id; });
  Value old;
  if (found == presParams_.end()) {
    presParams_.emplace_back(id, value);
  } else {
    old = found->second;
    found->second = value;
  }
  if (auto owner = browse()) owner->invalidateRect();
  return old;
}

Value GuiColumn::presParam(int id) const {
  for (const auto& [key, value] : presParams_)
    if (key == id) return value;
  return Value();
}

Value GuiColumn::presParams() const {
  ArrayPtr list = NewArray();
  for (const auto& [key, value] : presParams_) list->items.push_back(NewArray({key, value}));
  return list;
}

void GuiColumn::setSize(gui::Size size) { size_ = size; }

Value GuiColumn::children() const { return NewArray({Value(heading), Value(dataArea)}); }

}  // namespace rt
