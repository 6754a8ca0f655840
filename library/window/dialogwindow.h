#pragma once
// KPCDLG: the window every screen is built on. A runtime dialog sized and
// placed in text rows (20 px) and columns (10 px) and centred in its parent,
// with edge bars beside its drawing area (edgebars.h), children re-anchored to
// the top edge when it is resized, switches for the caption buttons and for
// staying on top, and an optional scrollable pane (scrollpane.h).
//
// The constructors only build the object: the caller creates it, adds bars,
// places its controls, calls Register and shows it. A window and all its
// methods belong to the thread that made it.

#include <memory>
#include <optional>
#include <vector>

#include "runtime/core/value.h"
#include "runtime/gui/geometry.h"
#include "runtime/gui/guidialog.h"

class kpcDlgTopBar;
class kpcDlgBotBar;
class kpcDlgLeftBar;
class kpcDlgRightBar;
class kpcPane;

// Outer rectangle of a row/column window centred in a parent of `parent`
// pixels: nCols*10+8 wide and nRows*20+28 high, plus (caption - 19) for a
// caption other than 19 pixels; nRowAdj rows down and nColAdj columns right
// of the centre (pixels when `pixels`, where nRows and nCols are the height
// and width). The centred position is cut toward zero, as the sizes keep
// their fractions.
struct DlgRect {
  double x = 0, y = 0, width = 0, height = 0;
};
DlgRect kpDlgRect(double nRows, double nCols, rt::gui::Size parent, double nRowAdj, double nColAdj,
                  int caption, bool pixels);

class kpcDlg : public rt::GuiDialog {
 public:
  // cMode "N" (default): nRows x nCols centred in oParent (the application
  // window's drawing area when NIL), moved by nRowAdj/nColAdj. In pixels
  // when the library's coordinate mode says so, unless lOvdPx. Any other
  // mode: the pixel rectangle aApp {x, y, width, height} on the desktop.
  // Defaults: cTitle " ", lVisible false.
  kpcDlg(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& cTitle = {},
         const rt::Value& oParent = {}, const rt::Value& oOwner = {}, const rt::Value& aPres = {},
         const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {}, const rt::Value& lVisible = {},
         const rt::Value& cMode = {}, const rt::Value& aApp = {}, const rt::Value& lOvdPx = {});
  std::string className() const override { return "kpcDlg"; }

  rt::Value bRefresh;  // evaluated by kpmRefresh with (x1, x2, self)
  rt::Value Cargo2;    // free slots for callers
  rt::Value Cargo3;
  std::shared_ptr<kpcDlgTopBar> oTopBar;
  int nTopBarHt = 0;  // pixels; 0 while there is no such bar
  std::shared_ptr<kpcDlgBotBar> oBottomBar;
  int nBotBarHt = 0;
  std::shared_ptr<kpcDlgLeftBar> oLeftBar;
  int nLeftBarWd = 0;
  std::shared_ptr<kpcDlgRightBar> oRightBar;
  int nRightBarWd = 0;
  std::shared_ptr<kpcPane> oBase;  // the pane setCanvas made
  rt::Value oCanvas;               // its canvas, where content goes after setCanvas
  bool lHandleKeys = true;         // key handlers of windows built on this class test it

  // Makes the window; the drawing area gets the library's default background.
  bool create();

  // Whether the window stays above all others (false until set).
  bool StayOnTop();
  // Asks the window system to keep the window on top, or to stop; the state
  // changes only when it agrees. Returns the state.
  bool StayOnTop(bool onTop);

  // Adds the bar named by cMode's first letter (T, B, L, R; others: nothing)
  // nRC rows (top, bottom) or columns (left, right) thick, taking its room
  // from the drawing area. REQUIRES: created. Returns true.
  bool addBar(const rt::Value& cMode, const rt::Value& nRC);
  // Notes every child of the drawing area with its distance from the top
  // edge, which resize keeps. A drawing area without children leaves the
  // earlier notes in force. (The original name is a C++ keyword.)
  void Register();
  // The runtime's handler of a size change: re-docks the bars, grows the
  // pane by the change, puts the registered children back at their distance
  // from the top, then runs the onResize slot.
  void resize(rt::gui::Size aOld, rt::gui::Size aNew) override;
  using rt::GuiDialog::resize;
  // Evaluates bRefresh with (x1, x2, self) when it is a block.
  virtual void kpmRefresh(const rt::Value& x1 = {}, const rt::Value& x2 = {});
  // Removes caption buttons: any part of "HELP_NOMINMAX" (also "") minimise
  // and maximise, "NONE" the system menu and maximise, "DISABLEMAX" maximise;
  // "HELP" also shows the caption's help button. Other modes: nothing.
  void SetBtn(const rt::Value& cMode);
  // Fills the drawing area with a scrollable pane (background nBGclr, -2 by
  // default, or the second element of a pair; nXincr, nYincr pixels a scroll
  // unit, 1 by default; nSBclr the bars' colour) and returns its canvas.
  rt::Value setCanvas(const rt::Value& nBGclr = {}, const rt::Value& nXincr = {},
                      const rt::Value& nYincr = {}, const rt::Value& nSBclr = {});
 protected:
  // When the window is destroyed (by the program, or as its thread ends):
  // the bars, the pane and the refresh block refer back to the window, so
  // all go with it.
  void released() override;

  struct Placement {
    rt::Value parent, owner;
    rt::gui::Point pos;
    rt::gui::Size size;
  };
  static Placement Place(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& oParent,
                         const rt::Value& oOwner, const rt::Value& nRowAdj, const rt::Value& nColAdj,
                         const rt::Value& cMode, const rt::Value& aApp, const rt::Value& lOvdPx);

 private:
  kpcDlg(Placement place, const rt::Value& cTitle, const rt::Value& aPres, const rt::Value& lVisible);

  struct Anchor {
    std::weak_ptr<rt::gui::Window> child;
    int x = 0;
    int fromTop = 0;  // from the drawing area's top edge down to the child's lower edge
  };
  std::vector<Anchor> aRegit;
  std::optional<bool> stayOnTop_;
};

using kpcDlgPtr = std::shared_ptr<kpcDlg>;

// An ordinary window centred in oParent (see kpcDlg), not yet created.
kpcDlgPtr kpDlg(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& cTitle = {},
                const rt::Value& oParent = {}, const rt::Value& oOwner = {}, const rt::Value& aPres = {},
                const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
                const rt::Value& lVisible = {}, const rt::Value& lOvdPx = {});
// A window for modal use centred on the whole screen, owned by oOwner (the
// application window by default), with the fixed dialog frame and no system
// menu; hidden. nClass is accepted for its callers and has no effect.
kpcDlgPtr kpModal(const rt::Value& nRows, const rt::Value& nCols, const rt::Value& cTitle = {},
                  const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
                  const rt::Value& nClass = {}, const rt::Value& oOwner = {},
                  const rt::Value& lOvdPx = {});
// The application window: the desktop's work area (the whole desktop with
// lFull), frame code 2 when cStyle is exactly "recessed" (the default).
kpcDlgPtr kpApp(const rt::Value& cTitle = {}, const rt::Value& lVisible = {},
                const rt::Value& cStyle = {}, const rt::Value& lFull = {});
