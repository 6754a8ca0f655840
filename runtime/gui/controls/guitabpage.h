#pragma once
// A tab page: a tab and the page under it. The pages of one tab group lie
// on the same rectangle with their tabs side by side; the program brings a
// page to the front (maximize) and sends the others behind (minimize) when
// a tab is clicked. Controls made with the page as parent lie on the page.

#include <atomic>
#include <string>

#include "runtime/gui/window.h"

class QFrame;

namespace rt {

class GuiTabPage : public gui::Window {
 public:
  GuiTabPage(const Value& parent = Value(), const Value& owner = Value(), gui::Point pos = {},
             gui::Size size = {}, const Value& presParams = Value(), bool visible = true);
  std::string className() const override { return "GuiTabPage"; }

  static constexpr int kTabTop = 4;
  static constexpr int kTabBottom = 2;

  // Set before create().
  std::string caption;  // "~" marks the hot-key letter
  bool minimized = true;
  double preOffset = 0;    // tab's start, percent of the width (fractions kept)
  double postOffset = 80;  // space after the tab, percent of the width
  int tabHeight = 20;   // pixels
  int type = kTabTop;

  // Slot run when the user clicks the tab: (NIL, NIL, self).
  Value onTabActivate;

  // Brings the page to the front, or leaves only its tab showing.
  void maximize();
  void minimize();
  bool isMinimized() const { return minimizedNow_; }

  void handleEvent(int event, const Value& mp1, const Value& mp2) override;
  virtual void tabActivate();

 protected:
  QWidget* makeWidget(QWidget* parentWidget) override;
  QWidget* childHost() const override;
  void released() override { onTabActivate = Value(); }

 private:
  void showState(bool minimize);
  std::atomic<bool> minimizedNow_{true};
};

using GuiTabPagePtr = std::shared_ptr<GuiTabPage>;

}  // namespace rt
