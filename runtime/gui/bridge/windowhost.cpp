#include "runtime/gui/bridge/windowhost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <map>
#include <mutex>
#include <optional>

#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/text_qt.h"
#include "runtime/gui/bridge/router_qt.h"
#include "runtime/gui/guidialog.h"

namespace rt::gui {
namespace {

constexpr int32_t kStyle = -16;
constexpr int32_t kExStyle = -20;
constexpr int32_t kCaptionHeightMetric = 4;
constexpr int32_t kCaptionButtonWidthMetric = 30;
constexpr int32_t kCaptionButtonWidth = 18;  // beside the 19-pixel caption

// Style bits in the original numbering.
constexpr uint32_t kPopup = 0x80000000u;
constexpr uint32_t kChild = 0x40000000u;
constexpr uint32_t kCaption = 0x00C00000u;
constexpr uint32_t kSysMenu = 0x00080000u;
constexpr uint32_t kThickFrame = 0x00040000u;
constexpr uint32_t kMinimizeBox = 0x00020000u;
constexpr uint32_t kMaximizeBox = 0x00010000u;
constexpr uint32_t kTabStop = 0x00010000u;  // the same bit means this on a control
constexpr uint32_t kExTopmost = 0x00000008u;
constexpr uint32_t kExToolWindow = 0x00000080u;
constexpr uint32_t kExContextHelp = 0x00000400u;

// The window flags the style bits decide; the others stay as the window was made.
constexpr Qt::WindowFlags kStyledFlags =
    Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowStaysOnTopHint;

struct Entry {
  std::weak_ptr<Window> window;
  const Window* object = nullptr;  // identifies the window while `window` lives
  uint32_t style = 0;
  uint32_t exStyle = 0;
};

std::mutex gMutex;  // guards the two below
std::map<int32_t, Entry> gEntries;
int32_t gNextHandle = 1;

// Read without taking a reference: the Qt thread must not hold the last one.
bool IsLive(const Entry& entry) { return !entry.window.expired(); }

// The style bits of a window as it was made.
Entry InitialEntry(const WindowPtr& window) {
  // Watched through the object's own reference: `window` may be the Qt thread's hold on it.
  Entry entry{std::static_pointer_cast<Window>(window->shared_from_this()), window.get(), 0, 0};
  if (auto* dialog = dynamic_cast<GuiDialog*>(window.get())) {
    const bool fixed = dialog->border == GuiDialog::kBorderDialog || dialog->border == 7;
    entry.style = dialog->titleBar ? kCaption : kPopup;
    if (!fixed) entry.style |= kThickFrame;
    if (dialog->sysMenu) entry.style |= kSysMenu;
    if (dialog->sysMenu && dialog->minButton) entry.style |= kMinimizeBox;
    if (dialog->sysMenu && dialog->maxButton && !fixed) entry.style |= kMaximizeBox;
    if (dialog->alwaysOnTop) entry.exStyle |= kExTopmost;
    if (!dialog->taskList) entry.exStyle |= kExToolWindow;
  } else {
    entry.style = kChild | (window->tabStop ? kTabStop : 0u);
  }
  return entry;
}

// The live window behind `handle` with its style bits; null when none.
// REQUIRES: gMutex held.
Entry* FindLocked(int32_t handle) {
  auto found = gEntries.find(handle);
  return found != gEntries.end() && IsLive(found->second) ? &found->second : nullptr;
}

WindowPtr Lookup(int32_t handle) {
  std::lock_guard lock(gMutex);
  Entry* entry = FindLocked(handle);
  return entry ? entry->window.lock() : nullptr;
}

// Runs `op` on the window's widget in the Qt thread after the operations
// queued before it. False when `handle` names no window made natively.
template <class F>
bool OnWidget(int32_t handle, F op) {
  WindowPtr window = Lookup(handle);
  if (!window || window->status() != kCreated) return false;
  PostToQt([weak = std::weak_ptr<Window>(window), op = std::move(op)] {
    WindowPtr self = HoldOnQt(weak);
    if (QWidget* widget = self ? self->widget() : nullptr) op(widget);
  });
  return true;
}

// As there, caption buttons come with the system menu only.
Qt::WindowFlags FlagsOfStyle(uint32_t style, uint32_t exStyle) {
  Qt::WindowFlags flags;
  const bool menu = (style & kSysMenu) != 0;
  if (menu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (menu && (style & kMinimizeBox)) flags |= Qt::WindowMinimizeButtonHint;
  if (menu && (style & kMaximizeBox)) flags |= Qt::WindowMaximizeButtonHint;
  if (menu && (exStyle & kExContextHelp)) flags |= Qt::WindowContextHelpButtonHint;
  if (exStyle & kExTopmost) flags |= Qt::WindowStaysOnTopHint;
  return flags;
}

// Gives a top-level window the caption buttons and stacking of its style bits.
void ApplyStyle(int32_t handle) {
  uint32_t style = 0, exStyle = 0;
  {
    std::lock_guard lock(gMutex);
    Entry* entry = FindLocked(handle);
    if (!entry) return;
    style = entry->style;
    exStyle = entry->exStyle;
  }
  OnWidget(handle, [wanted = FlagsOfStyle(style, exStyle)](QWidget* w) {
    if (!w->isWindow()) return;
    const Qt::WindowFlags flags = (w->windowFlags() & ~kStyledFlags) | wanted;
    if (flags == w->windowFlags()) return;
    const bool shown = w->isVisible();
    w->setWindowFlags(flags);  // this hides the window
    if (shown) w->show();
  });
}

}  // namespace

int32_t WindowHandle(const WindowPtr& window) {
  if (!window) return 0;
  std::lock_guard lock(gMutex);
  for (auto it = gEntries.begin(); it != gEntries.end();) {
    if (!IsLive(it->second)) {
      it = gEntries.erase(it);
    } else if (it->second.object == window.get()) {
      return it->first;
    } else {
      ++it;
    }
  }
  const int32_t handle = gNextHandle;
  gNextHandle = gNextHandle == os::kLastLocalWindow ? 1 : gNextHandle + 1;
  gEntries[handle] = InitialEntry(window);
  return handle;
}

int32_t GuiWindowHost::findTopWindow(std::string_view title) {
  return CallOnQt([wanted = ToQString(title)]() -> int32_t {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isWindow() || w->windowTitle() != wanted) continue;
      WindowPtr window = Router::instance().windowOf(w);
      if (window && window->widget() == w) return WindowHandle(window);
    }
    return 0;
  });
}

bool GuiWindowHost::setForeground(int32_t window) {
  return OnWidget(window, [](QWidget* w) {
    w->window()->raise();
    w->window()->activateWindow();
  });
}

bool GuiWindowHost::show(int32_t handle, int32_t mode) {
  void (QWidget::*state)() = nullptr;
  switch (mode) {
    case 0: break;
    case 1:
    case 9: state = &QWidget::showNormal; break;
    case 2: state = &QWidget::showMinimized; break;
    case 3: state = &QWidget::showMaximized; break;
    default: return false;
  }
  WindowPtr window = Lookup(handle);
  if (!window || window->status() != kCreated) return false;
  // Through the window object, so that its own idea of being visible agrees.
  if (state == nullptr) {
    window->hide();
    return true;
  }
  window->show();
  return OnWidget(handle, [state](QWidget* w) { (w->*state)(); });
}

bool GuiWindowHost::bringToTop(int32_t window) {
  return OnWidget(window, [](QWidget* w) { w->window()->raise(); });
}

bool GuiWindowHost::workArea(os::ScreenRect& area) {
  const std::optional<QRect> available = CallOnQt([]() -> std::optional<QRect> {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return std::nullopt;
    return screen->availableGeometry();
  });
  if (!available) return false;
  // Right and bottom lie just outside the area, as the original counts them.
  area = {available->x(), available->y(), available->x() + available->width(),
          available->y() + available->height()};
  return true;
}

int32_t GuiWindowHost::systemMetric(int32_t index) {
  switch (index) {
    case kCaptionHeightMetric: return CaptionHeight();
    case kCaptionButtonWidthMetric: return kCaptionButtonWidth;
    default: return 0;
  }
}

int32_t GuiWindowHost::windowLong(int32_t window, int32_t index) {
  if (index != kStyle && index != kExStyle) return 0;
  std::lock_guard lock(gMutex);
  Entry* entry = FindLocked(window);
  if (!entry) return 0;
  return static_cast<int32_t>(index == kStyle ? entry->style : entry->exStyle);
}

int32_t GuiWindowHost::setWindowLong(int32_t window, int32_t index, int32_t value) {
  if (index != kStyle && index != kExStyle) return 0;
  uint32_t previous = 0;
  {
    std::lock_guard lock(gMutex);
    Entry* entry = FindLocked(window);
    if (!entry) return 0;
    uint32_t& bits = index == kStyle ? entry->style : entry->exStyle;
    previous = bits;
    bits = static_cast<uint32_t>(value);
  }
  ApplyStyle(window);
  return static_cast<int32_t>(previous);
}

bool GuiWindowHost::setTopmost(int32_t window, bool on) {
  {
    std::lock_guard lock(gMutex);
    Entry* entry = FindLocked(window);
    if (!entry) return false;
    entry->exStyle = on ? (entry->exStyle | kExTopmost) : (entry->exStyle & ~kExTopmost);
  }
  ApplyStyle(window);
  return true;
}

}  // namespace rt::gui
