#pragma once
// What every control that holds a value shares: single- and multi-line
// edits, check, radio and three-state boxes, list and combo boxes, spin
// buttons and scroll bars. A window loads or saves all its fields by walking
// its children and calling this interface, without asking their classes:
//
//   const Value children = window->children();
//   for (const Value& child : children.array()->items)
//     if (auto field = AsDataControl(child)) field->setData();

#include <atomic>
#include <memory>

#include "runtime/core/value.h"
#include "runtime/gui/window.h"

namespace rt::gui {

class DataControl : public Window {
 public:
  using Window::Window;

  // Block that reads (no argument) and writes (one argument) the linked
  // value; NIL for none.
  Value dataLink;

  // Shows `value` (when NIL: the data link's value) and clears changed().
  // Returns the value shown unless the class says otherwise.
  virtual Value setData(const Value& value = Value());
  // The shown value, written through the data link when there is one.
  virtual Value getData();
  // The shown value, the data link untouched.
  virtual Value editBuffer() const = 0;
  // True once the user changed the value since the last setData().
  virtual bool changed() const { return changed_; }
  virtual void setChanged(bool value) { changed_ = value; }
  // The check of the value is Window::validate / validateData().

 protected:
  // Shows `value` natively: what setData() does after reading the link.
  virtual void showData(const Value& value) = 0;
  void released() override { dataLink = Value(); }

 private:
  std::atomic<bool> changed_{false};
};

// The data control `value` holds, or null when it holds none.
inline std::shared_ptr<DataControl> AsDataControl(const Value& value) { return value.as<DataControl>(); }

}  // namespace rt::gui
