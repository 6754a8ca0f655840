// Metafiles: recorded Windows drawings. Nothing here can draw them, so
// loading one fails and drawing one draws nothing; callers already treat a
// metafile that will not load as "no picture".
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/object.h"
#include "runtime/graphics/displaylist.h"

namespace rt {

class GuiPresSpace;

class GuiMetaFile : public Object {
 public:
  std::string className() const override { return "GuiMetaFile"; }
  bool create() { return true; }
  void destroy() {}
  // Always false: no metafile format can be drawn here.
  bool load(std::string_view /*fileName*/) { return false; }
  // Draws nothing; false.
  bool draw(GuiPresSpace& /*space*/, const gfx::Rect& /*target*/) { return false; }
};

}  // namespace rt
