/*
 * Plays a loaded metafile into a temporary display list with the space's page size, then records
 * that list in the space as one drawing, so it follows the space's segment and device rules.
 */
#include "runtime/graphics/guimetafile.h"

#include <memory>

#include "runtime/graphics/emfplayer.h"
#include "runtime/graphics/guipresspace.h"
#include "runtime/os/files.h"

namespace rt {

bool GuiMetaFile::load(std::string_view fileName) { return file_.load(os::ResolvePath(fileName)); }

bool GuiMetaFile::draw(GuiPresSpace& space, const gfx::Rect& target) {
  if (file_.empty()) return false;
  auto drawing = std::make_shared<gfx::DisplayList>(space.pageWidth(), space.pageHeight());
  gfx::emf::Play(file_, target, *drawing);
  space.drawRecording(std::move(drawing));
  return true;
}

}  // namespace rt
