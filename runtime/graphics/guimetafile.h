// Metafiles: recorded Windows drawings, as enhanced metafiles (EMF). A
// loaded metafile draws into a presentation space, scaled into a rectangle;
// see emfplayer.h for what is drawn.
#pragma once

#include <string>
#include <string_view>

#include "runtime/core/object.h"
#include "runtime/graphics/displaylist.h"
#include "runtime/graphics/emffile.h"

namespace rt {

class GuiPresSpace;

class GuiMetaFile : public Object {
 public:
  std::string className() const override { return "GuiMetaFile"; }
  bool create() { return true; }
  // Forgets the loaded metafile.
  void destroy() { file_ = {}; }
  // Reads the enhanced metafile `fileName` (a program name, resolved as
  // os::ResolvePath does); false, leaving nothing loaded, when it is missing,
  // unreadable, damaged or cut short.
  bool load(std::string_view fileName);
  // Draws the loaded metafile into `target` (page units of `space`,
  // {left, bottom, right, top}), its picture stretched to fill it. False,
  // drawing nothing, when nothing is loaded.
  bool draw(GuiPresSpace& space, const gfx::Rect& target);

 private:
  gfx::emf::File file_;
};

}  // namespace rt
