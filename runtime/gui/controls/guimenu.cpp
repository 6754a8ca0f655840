/*
 * Makes the native QMenu and opens it, on the Qt thread, at a position given relative to an owner
 * window.
 */
#include "runtime/gui/controls/guimenu.h"

#include <QMenu>

#include "runtime/gui/bridge/eventqueue.h"

namespace rt {

QWidget* GuiMenu::makeWidget(QWidget* parentWidget) {
  auto* menu = new QMenu(parentWidget);
  fillNative(menu);
  return menu;
}

void GuiMenu::popup(const Value& owner, const Value& pos) {
  gui::Point at = gui::ToPoint(pos);
  // Holds both windows weakly while the call is queued: a menu gone by then opens nothing.
  gui::PostToQt([weak = weak_from_this(), anchor = std::weak_ptr<gui::Window>(gui::AsWindow(owner)), at] {
    auto self = std::static_pointer_cast<GuiMenu>(gui::HoldOnQt(weak));
    auto* menu = self ? qobject_cast<QMenu*>(self->widget()) : nullptr;
    if (menu == nullptr) return;
    auto anchorWindow = anchor.lock();
    QWidget* base = anchorWindow ? anchorWindow->widget() : nullptr;
    // Without an owner widget the position is taken as screen coordinates, y down.
    QPoint local(at.x, base ? gui::FlipY(at.y, 1, base->height()) : at.y);
    menu->popup(base ? base->mapToGlobal(local) : local);
  });
}

}  // namespace rt
