#pragma once
// Process-wide window state the program reaches by name: the input focus,
// the application window and the desktop.

#include <memory>

#include "runtime/core/value.h"
#include "runtime/gui/window.h"

namespace rt::gui {

// The desktop: the parent of top-level windows. Its size is the screen's.
class Desktop : public Window {
 public:
  Desktop();
  std::string className() const override { return "GuiDesktop"; }
  // Free slot the program keeps its own objects in; the runtime only stores it.
  // Threads use it to hand objects to each other.
  Value quit;

 protected:
  QWidget* makeWidget(QWidget*) override { return nullptr; }
};

// Height of a top-level window's caption in pixels (or the one the tests fixed).
int CaptionHeight();

// Notes that `window` got the focus natively. Qt thread.
void NoteFocus(const std::shared_ptr<Window>& window);
// Notes that `window` lost the focus natively. Qt thread.
void NoteFocusLost(const Window* window);

}  // namespace rt::gui

namespace rt {

// Gives the input focus to `window` and returns the window that held it (NIL when none).
Value SetAppFocus(const Value& window);
// The window that holds the input focus, NIL when none.
Value GetAppFocus();

// The application window: the default parent and owner of later windows.
// The one-argument form sets it and returns the previous one.
Value SetAppWindow();
Value SetAppWindow(const Value& window);

// The desktop object (one per process).
Value AppDesktop();

}  // namespace rt
