/*
 * Finds the window that owns another and opens that owner's menu for an Alt+letter press,
 * reporting whether a menu matched.
 */
#include "runtime/gui/bridge/ownermenu_qt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

namespace rt::gui {

QWidget* OwnerOf(const QWidget* window) {
  // Ownership is read from the native windows, so a window without a handle yet has no owner here.
  const QWindow* handle = window->windowHandle();
  const QWindow* owner = handle ? handle->transientParent() : nullptr;
  if (owner == nullptr) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == owner) return top;
  return nullptr;
}

bool OpenOwnersMenu(QWidget* owner, const QKeyEvent& press) {
  // Alt must be the sole modifier, and a held key doesn't open the menu again.
  if (press.modifiers() != Qt::AltModifier || press.isAutoRepeat()) return false;
  auto* bar = owner ? owner->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (bar == nullptr || !bar->isEnabled()) return false;
  const QKeySequence typed(QKeyCombination(Qt::AltModifier, Qt::Key(press.key())));
  for (QAction* action : bar->actions()) {
    // An entry "&File" has the mnemonic Alt+F; one without a mnemonic yields an empty sequence and
    // never matches.
    if (!action->isVisible() || !action->isEnabled() || QKeySequence::mnemonic(action->text()) != typed) continue;
    owner->activateWindow();
    bar->setActiveAction(action);
    return true;
  }
  return false;
}

}  // namespace rt::gui
