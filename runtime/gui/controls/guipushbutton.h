#pragma once
// A push button. A click, the button's hot key or Enter on it activates it.

#include <string>

#include "runtime/gui/window.h"

namespace rt {

class GuiPushButton : public gui::Window {
 public:
  GuiPushButton(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
                gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiPushButton"; }

  // Set before create(). The caption is a text ("~" before the hot-key
  // letter), a GuiBitmap or a resource number.
  Value caption;
  bool preSelect = false;  // the window's default button
  // A text caption breaks into lines where the button's width ends them, at
  // blanks, each line centred (the multi-line button style).
  bool multiLine = false;

  // Slot run when the button is activated (NIL, NIL, self).
  Value onActivate;

  void setCaption(const Value& newCaption);

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void activate();
  // With no keyboard slot, Enter activates the button; other keys go to the window.
  void keyboard(const Value& key) override;

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  void released() override { onActivate = Value(); }

 private:
  // The width a multi-line caption's lines may take; 0 for one line.
  int wrapWidth() const;
};

using GuiPushButtonPtr = std::shared_ptr<GuiPushButton>;

}  // namespace rt
