/*
 * Builds a top-level dialog from its fields: makeWidget() turns them into Qt window flags, and
 * create() then adds the drawing area inside the frame. Sizes the program gives include the frame,
 * while Qt's widget sizes do not, so frame() is subtracted where one becomes the other. The
 * setters for title, icon, size limits and modal state store the value before applying it
 * natively, so one set before create() still counts. A close event only runs the onClose slot.
 */
#include "runtime/gui/guidialog.h"

#include <QWidget>
#include <QWindow>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/dialogwidget_qt.h"
#include "runtime/gui/guibitmap_qt.h"
#include "runtime/gui/window_qt.h"

namespace rt {
namespace {

constexpr int kBorderWidth = 4;

bool fixedFrame(int border) { return border == GuiDialog::kBorderDialog || border == 7; }

}  // namespace

GuiDialog::GuiDialog(const Value& parent, const Value& owner, gui::Point pos, gui::Size size,
                     const Value& presParams, bool visible)
    : Window(parent, owner, pos, size, presParams, visible) {}

gui::Window::Frame GuiDialog::frame() const {
  int caption = titleBar ? gui::CaptionHeight() : 0;
  // With a caption height of 20, the title bar's side takes 4 + 1 + 20 = 25 pixels and each other
  // side 4.
  return {kBorderWidth, kBorderWidth, kBorderWidth + 1 + caption, kBorderWidth};
}

int GuiDialog::titleBarHeight() const { return gui::CaptionHeight(); }

QWidget* GuiDialog::makeWidget(QWidget* parentWidget) {
  auto* w = new gui::DialogWidget(parentWidget);
  Qt::WindowFlags flags = fixedFrame(border) ? Qt::Dialog : Qt::Window;
  // Turns Qt's default decorations off, so that only the hints added below show.
  flags |= Qt::CustomizeWindowHint;
  if (titleBar) flags |= Qt::WindowTitleHint;
  if (sysMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (sysMenu && minButton) flags |= Qt::WindowMinimizeButtonHint;
  if (sysMenu && maxButton && !fixedFrame(border)) flags |= Qt::WindowMaximizeButtonHint;
  if (alwaysOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Qt::Tool contains the bits of Qt::Dialog, so keepAboveOwner() leaves the type of such a window
  // alone.
  if (!taskList) flags |= Qt::Tool;
  w->setWindowFlags(flags);
  w->setWindowTitle(gui::ToQString(title));
  if (icon != 0) w->setWindowIcon(gui::ResourceIcon(icon));
  applySizeLimits(w, maxSize, minSize);
  // Comes after applySizeLimits() because setFixedSize() sets both limits and so overrides maxSize
  // and minSize.
  if (fixedFrame(border)) {
    Frame f = frame();
    gui::Size s = currentSize();
    w->setFixedSize(s.w - f.left - f.right, s.h - f.top - f.bottom);
  }
  keepAboveOwner(w);
  return w;
}

void GuiDialog::keepAboveOwner(QWidget* w) const {
  // A window in another's drawing area belongs to that one's top-level window.
  QWidget* ownerWidget = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  // The first usable window wins: the parent's, then the owner's, then the application window's.
  // The dialog itself and windows without a widget are passed over.
  for (const Value& candidate : {owner, SetAppWindow()}) {
    gui::WindowPtr window = gui::AsWindow(candidate);
    if (!ownerWidget && window && window.get() != this && window->widget()) ownerWidget = window->widget()->window();
  }
  if (ownerWidget == nullptr || ownerWidget == w) return;
  // X window managers keep a window above the one it names only when it is
  // of a transient type.
  if (w->windowType() == Qt::Window) w->setWindowFlags((w->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
  // The native windows exist from here on, so that this one names its owner
  // to the window manager before it is first shown.
  w->winId();
  ownerWidget->winId();
  // windowHandle() is null until winId() has made the native window, so both winId() calls must
  // come first.
  w->windowHandle()->setTransientParent(ownerWidget->windowHandle());
}

void GuiDialog::applySizeLimits(QWidget* w, const Value& largest, const Value& smallest) const {
  Frame f = frame();
  auto innerOf = [&f](const Value& outer) {
    gui::Size s = gui::ToSize(outer);
    // A limit smaller than the frame gives 0 rather than a negative size.
    return QSize(std::max(0, s.w - f.left - f.right), std::max(0, s.h - f.top - f.bottom));
  };
  // QWIDGETSIZE_MAX is Qt's value for no limit, so a NIL maximum lifts an earlier one.
  w->setMaximumSize(largest.isArray() ? innerOf(largest) : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  w->setMinimumSize(smallest.isArray() ? innerOf(smallest) : QSize(0, 0));
}

void GuiDialog::setMaxSize(const Value& size) {
  maxSize = size;
  applyLimitsNatively();
}

void GuiDialog::setMinSize(const Value& size) {
  minSize = size;
  applyLimitsNatively();
}

void GuiDialog::applyLimitsNatively() {
  // The limits are copied before the operation is handed over, so it does not read the fields
  // while the program changes them.
  widgetOp([weak = weak_from_this(), largest = maxSize, smallest = minSize](QWidget* w) {
    if (auto self = std::static_pointer_cast<GuiDialog>(gui::HoldOnQt(weak))) self->applySizeLimits(w, largest, smallest);
  });
}

QWidget* GuiDialog::childHost() const {
  auto* w = static_cast<gui::DialogWidget*>(widget());
  return w ? w->client() : nullptr;
}

// Qt holds back the resize event of a hidden widget, so the client area is laid out here at once.
void GuiDialog::nativePlaced() { static_cast<gui::DialogWidget*>(widget())->placeClient(); }

void GuiDialog::setFrameState(int state) {
  widgetOp([state](QWidget* w) {
    switch (state) {
      case kFrameMinimized: w->showMinimized(); break;
      case kFrameMaximized: w->showMaximized(); break;
      default: w->showNormal(); break;
    }
  });
}

int GuiDialog::frameState() const {
  Qt::WindowStates states = widgetQuery<Qt::WindowStates>([](QWidget* w) { return w->windowState(); });
  // Tested first because a maximized window that is then minimized carries both flags.
  if (states & Qt::WindowMinimized) return kFrameMinimized;
  if (states & Qt::WindowMaximized) return kFrameMaximized;
  return kFrameNormal;
}

bool GuiDialog::create() {
  if (!Window::create()) return false;
  if (modalState_ == 2) applyModalState(2);  // set before there was a native window
  Frame f = frame();
  gui::Size outer = currentSize();
  // Made after Window::create(), since childHost() has no client area to give before the widget
  // exists.
  drawingArea = std::make_shared<gui::DrawingArea>(
      self(), gui::Size{outer.w - f.left - f.right, outer.h - f.top - f.bottom});
  return drawingArea->create();
}

void GuiDialog::setTitle(const std::string& text) {
  title = text;
  widgetOp([caption = gui::ToQString(text)](QWidget* w) { w->setWindowTitle(caption); });
}

void GuiDialog::setIcon(int resource) {
  icon = resource;
  widgetOp([resource](QWidget* w) { w->setWindowIcon(gui::ResourceIcon(resource)); });
}

int GuiDialog::setModalState(int state) {
  int previous = modalState_.exchange(state);
  applyModalState(state);
  return previous;
}

void GuiDialog::applyModalState(int state) {
  // Only state 2 is modal; each other number ends it.
  widgetOp([state](QWidget* w) { gui::Router::instance().setModal(w, state == 2); });
}

void GuiDialog::handleEvent(int event, const Value& mp1, const Value& mp2) {
  if (event == gui::event::kClose)
    close();
  else
    Window::handleEvent(event, mp1, mp2);
}

void GuiDialog::close() { runSlot(onClose); }

}  // namespace rt
