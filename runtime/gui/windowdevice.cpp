/*
 * Passes a display list from the presenting thread to the Qt thread: present() stores it under the
 * mutex and queues an update, and paint() renders what is stored.
 */
#include "runtime/gui/windowdevice.h"

#include <QPainter>
#include <QWidget>

#include "runtime/graphics/render_qt.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/window.h"

namespace rt::gui {

int WindowDevice::widthPixels() const {
  // 0 once the window object is gone.
  auto window = window_.lock();
  return window ? window->currentSize().w : 0;
}

int WindowDevice::heightPixels() const {
  auto window = window_.lock();
  return window ? window->currentSize().h : 0;
}

void WindowDevice::present(std::shared_ptr<const gfx::DisplayList> list, const gfx::ViewPort& viewPort) {
  {
    std::lock_guard lock(mutex_);
    list_ = std::move(list);
    viewPort_ = viewPort;
  }
  // Queued after the store, so the repaint finds this list or a later one.
  PostToQt([weak = window_] {
    auto window = HoldOnQt(weak);
    if (window && window->widget()) window->widget()->update();
  });
}

void WindowDevice::paint(QPainter& painter) const {
  std::shared_ptr<const gfx::DisplayList> list;
  gfx::ViewPort viewPort;
  {
    // The copied pointer keeps the list alive while it renders unlocked, so present() need not
    // wait for the drawing.
    std::lock_guard lock(mutex_);
    list = list_;
    viewPort = viewPort_;
  }
  if (list) gfx::Render(painter, *list, viewPort);
}

}  // namespace rt::gui
