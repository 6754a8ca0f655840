#pragma once
// A window that belongs to another (a record window in the main window's
// drawing area) has no menu of its own: as in a child window, Alt and a
// letter that none of its controls answers opens the menu of that letter in
// its owner's menu bar. The owner need not hold the keyboard for it, which
// is all a Wayland desktop allows while the owned window is open.

class QKeyEvent;
class QWidget;

namespace rt::gui {

// The top-level widget whose window `window` stays with (its transient
// parent), or null.
QWidget* OwnerOf(const QWidget* window);

// Opens the menu that `press` names in `owner`'s menu bar; false, and
// nothing opened, when there is none.
bool OpenOwnersMenu(QWidget* owner, const QKeyEvent& press);

}  // namespace rt::gui
