// A device drawn with a QPainter: a bitmap, a printer, a PDF file. Drawing
// reaches it in batches: presentation spaces bound to it keep their drawing
// in a display list and hand it over whenever the device is about to finish
// a page or show its pixels, so one page is replayed in one pass.
#pragma once

#include <QPainter>
#include <functional>
#include <memory>
#include <vector>

#include "runtime/graphics/device.h"

namespace rt::gfx {

class PaintDevice : public Device {
 public:
  // Renders `list` under `viewPort` on the page in progress. Drawing that
  // arrives while no page is in progress is dropped: it belongs to no page.
  void present(std::shared_ptr<const DisplayList> list, const ViewPort& viewPort) override;

  // `flush` hands the drawing of `owner` over (by calling present()). It runs
  // before every page end and every read of the pixels, until removed.
  void addFlushHook(const void* owner, std::function<void()> flush);
  void removeFlushHook(const void* owner);

 protected:
  // Calls every flush hook.
  void flushSpaces();
  // The painter of the page in progress, or null when none is.
  virtual QPainter* activePainter() = 0;

 private:
  struct Hook {
    const void* owner;
    std::function<void()> flush;
  };
  std::vector<Hook> hooks_;
};

}  // namespace rt::gfx
