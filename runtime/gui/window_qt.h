#pragma once
// The Qt side of window objects: the widget's guarded pointer and the calls
// that run on the widget in the Qt thread. Runtime only.

#include <QPointer>
#include <QWidget>

#include "runtime/gui/window.h"

namespace rt::gui {

// Null once the widget is deleted, whoever deletes it.
struct NativeWidget : QPointer<QWidget> {
  using QPointer<QWidget>::QPointer;
  using QPointer<QWidget>::operator=;
};

template <class W, class F>
void Window::widgetOp(F op) {
  PostToQt([weak = weak_from_this(), op = std::move(op)] {
    auto self = std::static_pointer_cast<Window>(HoldOnQt(weak));
    if (!self) return;
    if (W* w = qobject_cast<W*>(self->widget())) op(w);
  });
}

template <class R, class W, class F>
R Window::widgetQuery(F query) const {
  if (status_ != kCreated) return R{};
  return CallOnQt([this, &query]() -> R {
    W* w = qobject_cast<W*>(widget());
    return w ? query(w) : R{};
  });
}

}  // namespace rt::gui
