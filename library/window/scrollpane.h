#pragma once
// kpcPane: a scrollable panel. Its canvas keeps the size the pane had when it
// was built; while the pane is at least that large no bar shows, and when it
// becomes smaller a vertical and a horizontal scroll bar (16 px, with a 16 x 16
// square in the corner when both show) move the canvas inside it, so all of
// the content stays within reach. Positions are pixels from the pane's
// lower-left corner, y up. Made by kpDlg's setCanvas through kpPane.

#include <memory>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guiscrollbar.h"
#include "runtime/gui/controls/guistatic.h"

class kpcPane : public rt::GuiStatic {
 public:
  // See kpPane. REQUIRES: the pane is made with make_shared, then init().
  kpcPane(const rt::Value& oParent, rt::gui::Point pos, rt::gui::Size size);
  std::string className() const override { return "kpcPane"; }

  std::shared_ptr<rt::GuiStatic> oCanvas;  // where the caller's content goes
  std::shared_ptr<rt::GuiScrollBar> oVbar;
  std::shared_ptr<rt::GuiScrollBar> oHbar;
  std::shared_ptr<rt::GuiStatic> oSquare;  // fills the corner when both bars show
  int nVTrakker = 0;  // the vertical bar's position at the last canvas move
  int nHTrakker = 0;
  int nXincr = 1;  // pixels the canvas moves per unit of the horizontal bar
  int nYincr = 1;
  rt::Value aVRange;  // {min, max} of each bar
  rt::Value aHRange;
  rt::gui::Size aOrigSize;    // the pane's first size: the canvas's size
  bool lScrollDelay = false;  // move the canvas only when a scroll action ends
  bool lSqVis = false;
  bool lVbarVis = false;
  bool lHbarVis = false;

  // Moves the canvas after a scroll notification a ({position, command} or
  // NIL) of the bar cVH ("V" or "H"), by the bar's move since the last one.
  void moveCv(const rt::Value& a, const std::string& cVH);
  // The runtime's handler of a size change: places the canvas and shows,
  // hides and ranges the bars for the new size.
  void resize(rt::gui::Size aOldSize, rt::gui::Size aNewSize) override;
  // Destroys the pane with its canvas and bars.
  void destroy();

 private:
  friend std::shared_ptr<kpcPane> kpPane(const rt::Value&, const rt::Value&, const rt::Value&,
                                         const rt::Value&, const rt::Value&, const rt::Value&,
                                         const rt::Value&, const rt::Value&, const rt::Value&,
                                         const rt::Value&, const rt::Value&, const rt::Value&,
                                         const rt::Value&, const rt::Value&);
  // The bar cVH ("V" or "H") of colour `colour`, reporting its moves to moveCv.
  std::shared_ptr<rt::GuiScrollBar> makeBar(const std::string& cVH, const rt::Value& colour);
  // Shows a needed bar from position 0, hides one no longer needed, and
  // gives a shown bar its range for the canvas's overhang.
  void showBar(rt::GuiScrollBar& bar, bool needed, bool& shown, int& tracker, rt::Value& range, int overhang,
               int increment);
};

using kpcPanePtr = std::shared_ptr<kpcPane>;

// A pane at row nRow, column nCol, nRowHt rows high and nColWd columns wide
// in oParent (pixels x, y, height, width when the library works in pixels,
// unless lOvdPx), made and ready. Defaults: nBGclr and nSBclr -2 (colours of
// the pane and of its bars), nXincr and nYincr 1, lClipSib true, lScrollDelay
// false. cCompName and cJust reach the canvas.
kpcPanePtr kpPane(const rt::Value& nRow, const rt::Value& nCol, const rt::Value& nRowHt,
                  const rt::Value& nColWd, const rt::Value& oParent, const rt::Value& nBGclr = {},
                  const rt::Value& cCompName = {}, const rt::Value& cJust = {}, const rt::Value& nXincr = {},
                  const rt::Value& nYincr = {}, const rt::Value& lScrollDelay = {},
                  const rt::Value& nSBclr = {}, const rt::Value& lClipSib = {}, const rt::Value& lOvdPx = {});
