/*
 * Replays display lists on the current page's painter and runs the hooks through which bound
 * spaces deliver theirs.
 */
#include "runtime/graphics/paintdevice_qt.h"

#include <algorithm>

#include "runtime/graphics/render_qt.h"

namespace rt::gfx {

void PaintDevice::present(std::shared_ptr<const DisplayList> list, const ViewPort& viewPort) {
  QPainter* painter = activePainter();
  if (painter && list) Render(*painter, *list, viewPort);
}

void PaintDevice::addFlushHook(const void* owner, std::function<void()> flush) {
  // Keeps one hook per owner: adding again replaces the old one and moves it last.
  removeFlushHook(owner);
  hooks_.push_back({owner, std::move(flush)});
}

void PaintDevice::removeFlushHook(const void* owner) {
  std::erase_if(hooks_, [owner](const Hook& h) { return h.owner == owner; });
}

void PaintDevice::flushSpaces() {
  // A hook may remove itself; walk a copy.
  const std::vector<Hook> hooks = hooks_;
  // A hook removed by an earlier one still runs this time.
  for (const Hook& h : hooks) h.flush();
}

}  // namespace rt::gfx
