#pragma once
// A scroll bar. The program sets the range, the box size and the position;
// the user's moves are reported as {position, command}.

#include <atomic>
#include <string>

#include "runtime/gui/datacontrol.h"

namespace rt {

class GuiScrollBar : public gui::DataControl {
 public:
  GuiScrollBar(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
               gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiScrollBar"; }

  static constexpr int kHorizontal = 1;
  static constexpr int kVertical = 2;
  // Scroll commands.
  static constexpr int kPrevPos = 1;    // arrow towards the start
  static constexpr int kNextPos = 2;    // arrow towards the end
  static constexpr int kPrevPage = 3;
  static constexpr int kNextPage = 4;
  static constexpr int kSliderTrack = 5;  // the box is being dragged
  static constexpr int kEndTrack = 6;     // the box was let go
  static constexpr int kEndScroll = 7;    // a move ended
  static constexpr int kToTop = 8;
  static constexpr int kToBottom = 9;

  // Set before create().
  int type = kVertical;
  bool autoTrack = true;  // the box follows the mouse while dragged

  // Sets {min, max} and returns the previous range.
  Value setRange(const Value& range);
  // Sets the size of the scroll box (the page) and returns the previous one.
  int setScrollBoxSize(int size);
  // Moves the box to `position` (NIL: the data link's value) and returns the
  // previous position.
  Value setData(const Value& position = Value()) override;
  // The box's position, a number.
  Value editBuffer() const override { return Value(position_.load()); }

  // Slot: ({position, command}, NIL, self).
  Value onScroll;

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void scroll(const Value& positionAndCommand);

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  void showData(const Value& position) override;
  void released() override {
    onScroll = Value();
    DataControl::released();
  }

 private:
  std::atomic<int> min_{0};
  std::atomic<int> max_{100};
  std::atomic<int> boxSize_{10};
  std::atomic<int> position_{0};  // kept in step with the native bar
};

}  // namespace rt
