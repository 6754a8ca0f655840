/*
 * Creates the panels along a dialog's edges and computes each one's place from the drawing area's
 * current rectangle and the thicknesses stored in the dialog, both of which must be up to date
 * first.
 */
#include "library/window/edgebars.h"

#include "library/controls/librarydefaults.h"
#include "library/window/dialogwindow.h"
#include "runtime/core/array.h"

namespace {

struct Area {
  rt::gui::Point pos;
  rt::gui::Size size;
};

Area DrawingAreaOf(const kpcDlg& dlg) {
  return {dlg.drawingArea->currentPos(), dlg.drawingArea->currentSize()};
}

}  // namespace

// The dialog itself is the parent, so positions count from its corner, not the drawing area's. The
// back reference is weak because the dialog owns the bar.
kpcDlgBar::kpcDlgBar(const std::shared_ptr<kpcDlg>& dlg, Dock dock)
    : rt::GuiStatic(rt::Value(rt::ObjectPtr(dlg)), {}, dock.pos, dock.size), oDlg(dlg) {}

bool kpcDlgBar::create() {
  rt::Value colours = kpSetColor();
  if (colours.isArray()) setPresParam(rt::gui::pp::kBackground, colours.array()->get(2));
  return rt::GuiStatic::create();
}

void kpcDlgBar::resize() {
  auto dlg = oDlg.lock();
  if (!dlg || !dlg->drawingArea) return;
  Dock where = dock(*dlg);
  if (movesOnResize()) setPos(where.pos);
  setSize(where.size);
}

kpcDlgBar::Dock kpcDlgBotBar::At(const kpcDlg& dlg) {
  Area da = DrawingAreaOf(dlg);
  return {{0, 0}, {da.size.w + dlg.nRightBarWd + dlg.nLeftBarWd, dlg.nBotBarHt}};
}

kpcDlgBar::Dock kpcDlgTopBar::At(const kpcDlg& dlg) {
  Area da = DrawingAreaOf(dlg);
  // A drawing area 260 high at y 0 with a 40-pixel bar gives y 259 and height 41, overlapping by
  // one pixel.
  return {{0, da.pos.y + da.size.h - 1}, {da.size.w + dlg.nLeftBarWd + dlg.nRightBarWd, dlg.nTopBarHt + 1}};
}

kpcDlgBar::Dock kpcDlgLeftBar::At(const kpcDlg& dlg) {
  Area da = DrawingAreaOf(dlg);
  return {{0, dlg.nBotBarHt}, {dlg.nLeftBarWd, da.size.h - 1}};
}

kpcDlgBar::Dock kpcDlgRightBar::At(const kpcDlg& dlg) {
  Area da = DrawingAreaOf(dlg);
  return {{dlg.nLeftBarWd + da.size.w, dlg.nBotBarHt}, {dlg.nRightBarWd, da.size.h - 1}};
}
