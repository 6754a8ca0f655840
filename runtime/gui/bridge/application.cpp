#include "runtime/gui/bridge/application.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>

#include "runtime/core/seams.h"

namespace rt::gui {
namespace {

std::mutex gMutex;           // guards the three below
std::weak_ptr<Window> gFocus;  // the window holding the input focus
Value gAppWindow;
std::shared_ptr<Desktop> gDesktop;

Size screenSize() {
  return CallOnQt([] {
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? Size{screen->geometry().width(), screen->geometry().height()} : Size{};
  });
}

}  // namespace

Desktop::Desktop() : Window(Value(), Value(), Point{0, 0}, screenSize(), Value(), true) {}

int CaptionHeight() { return seams::Current().captionHeight.value_or(19); }

void NoteFocus(const std::shared_ptr<Window>& window) {
  std::lock_guard lock(gMutex);
  // The object's own reference: `window` is the Qt thread's hold on it.
  gFocus = std::static_pointer_cast<Window>(window->shared_from_this());
}

void NoteFocusLost(const Window* window) {
  std::lock_guard lock(gMutex);
  if (HoldOnQt(gFocus).get() == window) gFocus.reset();
}

}  // namespace rt::gui

namespace rt {

Value GetAppFocus() {
  std::lock_guard lock(gui::gMutex);
  if (auto holder = gui::gFocus.lock()) return Value(holder);
  return Value();
}

Value SetAppFocus(const Value& window) {
  Value previous = GetAppFocus();
  gui::WindowPtr target = gui::AsWindow(window);
  if (!target) return previous;
  {
    std::lock_guard lock(gui::gMutex);
    gui::gFocus = target;
  }
  gui::PostToQt([weak = std::weak_ptr<gui::Window>(target)] {
    auto self = gui::HoldOnQt(weak);
    QWidget* w = self ? self->widget() : nullptr;
    if (w == nullptr) return;
    if (!w->window()->isActiveWindow()) w->window()->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  });
  return previous;
}

Value SetAppWindow() {
  std::lock_guard lock(gui::gMutex);
  return gui::gAppWindow;
}

Value SetAppWindow(const Value& window) {
  std::lock_guard lock(gui::gMutex);
  Value previous = gui::gAppWindow;
  gui::gAppWindow = window;
  return previous;
}

Value AppDesktop() {
  {
    std::lock_guard lock(gui::gMutex);
    if (gui::gDesktop) return Value(gui::gDesktop);
  }
  // Made outside the lock: reading the screen waits for the Qt thread, which
  // takes the lock when the focus moves.
  auto made = std::make_shared<gui::Desktop>();
  std::lock_guard lock(gui::gMutex);
  if (!gui::gDesktop) gui::gDesktop = made;
  return Value(gui::gDesktop);
}

}  // namespace rt
