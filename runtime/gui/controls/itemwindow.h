#pragma once
// What the list-like controls share: item texts numbered from 1, kept on the
// runtime object, the "item marked" and "item selected" events with their
// slots, and the data interface of controls that hold a value.

#include <mutex>
#include <string>
#include <vector>

#include "runtime/gui/datacontrol.h"

namespace rt::gui {

class ItemWindow : public DataControl {
 public:
  using DataControl::DataControl;

  // Slots: (item number, NIL, self).
  Value onItemMarked;
  Value onItemSelected;

  int numItems() const;
  // Text of item `n`, empty when out of range.
  std::string getItem(int n) const;

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void itemMarked(int item);
  virtual void itemSelected(int item);

 protected:
  void released() override {
    onItemMarked = onItemSelected = Value();
    DataControl::released();
  }
  // Appends to the item texts and returns the new item's number.
  int appendItem(const std::string& text);

  mutable std::mutex itemsMutex_;
  std::vector<std::string> items_;  // guarded by itemsMutex_
};

}  // namespace rt::gui
