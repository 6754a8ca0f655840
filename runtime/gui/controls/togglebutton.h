#pragma once
// What check boxes, radio buttons and three-state boxes share: a caption, a
// state the user changes natively (cached here) and a data link.

#include <string>

#include "runtime/gui/datacontrol.h"

class QAbstractButton;

namespace rt::gui {

class ToggleButton : public DataControl {
 public:
  ToggleButton(const Value& parent, const Value& owner, Point pos, Size size, const Value& presParams,
               bool visible);

  // Set before create(). "~" marks the hot-key letter.
  std::string caption;
  bool autoSize = false;  // the box takes the size its caption needs
  // Slot run when the user changes the state: (new state, NIL, self).
  Value onSelected;

  void setCaption(const std::string& text);
  // The shown state: logical for two-state boxes, 0/1/2 for three-state ones.
  Value editBuffer() const override;

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void selected(const Value& state);

 protected:
  void showData(const Value& value) override;
  void released() override {
    onSelected = Value();
    DataControl::released();
  }
  // The native button of this kind. Qt thread.
  virtual QAbstractButton* makeButton(QWidget* parentWidget) = 0;
  // The state as the program sees it from the native check state (0, 1, 2).
  virtual Value stateValue(int checkState) const { return Value(checkState != 0); }
  // The native check state (0, 1, 2) of a program value.
  virtual int checkStateOf(const Value& value) const { return value.logicalOr(false) ? 2 : 0; }

 private:
  QWidget* makeWidget(QWidget* parentWidget) final;

  std::atomic<int> checkState_{0};  // native check state, kept by the Qt thread's reports
};

}  // namespace rt::gui
