#pragma once
// A numeric spin button: an entry part with up and down arrows, limited to a range.

#include <atomic>
#include <string>

#include "runtime/gui/datacontrol.h"

namespace rt {

class GuiSpinButton : public gui::DataControl {
 public:
  GuiSpinButton(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
                gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiSpinButton"; }

  // Set before create().
  bool fastSpin = false;
  bool editable = true;       // the number can be typed into the entry part
  bool padWithZeros = false;  // shown with leading zeros to the width of the limits
  bool wrap = true;           // stepping past a limit goes on from the other one
  Value master;               // the control this one works for (kept for the program)

  // Sets the limits and returns the previous ones as {min, max}.
  Value setNumLimits(int min, int max);
  // The value shown, a number. setData() keeps it inside the limits.
  Value editBuffer() const override { return Value(value_.load()); }

  // Slot run when the user changes the value: (value, NIL, self).
  Value onChanged;
  // Slots run after the user stepped the value up or down: (value, NIL, self).
  Value onUp;
  Value onDown;
  // Slot run when the user lets go of an arrow or step key after stepping,
  // and by endSpin(): (value, NIL, self).
  Value onEndSpin;

  // Steps the value one up or down as an arrow does: past a limit it wraps
  // when `wrap` is set, else it stays. True when the value changed.
  bool spinUp();
  bool spinDown();

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  // Handlers of a step up or down by the user, with the value the step
  // set; each runs its slot.
  virtual void up(const Value& value);
  virtual void down(const Value& value);
  // The end of a run of steps; runs its slot.
  virtual void endSpin();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  void showData(const Value& value) override;
  void released() override {
    onChanged = onUp = onDown = onEndSpin = Value();
    DataControl::released();
  }

 private:
  bool step(int by);

  std::atomic<int> min_{0};
  std::atomic<int> max_{100};
  std::atomic<int> value_{0};  // kept in step with the native spin box
};

}  // namespace rt
