#pragma once
// A combo box: an entry field with a list of items. Type 1 shows the list
// always, 2 drops it down under an editable field, 3 drops it down under a
// field that only shows the chosen item.

#include <string>

#include "runtime/gui/controls/itemwindow.h"

namespace rt {

class GuiComboBox : public gui::ItemWindow {
 public:
  GuiComboBox(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
              gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiComboBox"; }

  static constexpr int kSimple = 1;
  static constexpr int kDropDown = 2;
  static constexpr int kDropDownList = 3;

  // Set before create().
  int type = kDropDown;
  int bufferLength = 32;
  bool autoTab = false;  // typing the last character moves to the next field

  int addItem(const std::string& text);
  void clear();

  // The entry field's text.
  Value editBuffer() const override;
  // Number of the item shown, 0 when the text is no item.
  int selectedItem() const;


 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  // Shows the value as text in the entry field.
  void showData(const Value& value) override;

 private:
  std::string text_;  // the entry field, kept in step with the native box
  int current_ = 0;
};

using GuiComboBoxPtr = std::shared_ptr<GuiComboBox>;

}  // namespace rt
