#pragma once
// The edge bars of a kpcDlg: plain panels along the top, bottom, left and
// right of the client area, beside the drawing area, for controls that must
// not take the content's room. Made only by kpcDlg::addBar, which records the
// bar's thickness and shrinks the drawing area first; re-docked by
// kpcDlg::resize. With daX, daY, daW, daH the drawing area and T, B, L, R the
// four thicknesses:
//   bottom  at {0, 0}                size {daW + L + R, B}
//   top     at {0, daY + daH - 1}    size {daW + L + R, T + 1}
//   left    at {0, B}                size {L, daH - 1}   (resize keeps its position)
//   right   at {L + daW, B}          size {R, daH - 1}
// so the side bars stand on the bottom bar and end where the top bar begins.

#include <memory>

#include "runtime/gui/controls/guistatic.h"

class kpcDlg;

class kpcDlgBar : public rt::GuiStatic {
 public:
  // Takes the library's default background and makes the bar.
  bool create();
  // Puts the bar where the drawing area and the thicknesses now say.
  void resize();
  using rt::GuiStatic::resize;

  std::weak_ptr<kpcDlg> oDlg;  // the window that owns the bar

 protected:
  struct Dock {
    rt::gui::Point pos;
    rt::gui::Size size;
  };
  kpcDlgBar(const std::shared_ptr<kpcDlg>& dlg, Dock dock);
  // Where the bar belongs on `dlg` now.
  virtual Dock dock(const kpcDlg& dlg) const = 0;
  // False for a bar whose position only addBar changes.
  virtual bool movesOnResize() const { return true; }
};

// A bar placed by its side's At(): Side is the bar class itself.
template <class Side>
class kpcDlgSideBar : public kpcDlgBar {
 public:
  explicit kpcDlgSideBar(const std::shared_ptr<kpcDlg>& dlg) : kpcDlgBar(dlg, Side::At(*dlg)) {}

 protected:
  Dock dock(const kpcDlg& dlg) const override { return Side::At(dlg); }
};

class kpcDlgTopBar : public kpcDlgSideBar<kpcDlgTopBar> {
 public:
  using kpcDlgSideBar::kpcDlgSideBar;
  std::string className() const override { return "kpcDlgTopBar"; }
  static Dock At(const kpcDlg& dlg);
};

class kpcDlgBotBar : public kpcDlgSideBar<kpcDlgBotBar> {
 public:
  using kpcDlgSideBar::kpcDlgSideBar;
  std::string className() const override { return "kpcDlgBotBar"; }
  static Dock At(const kpcDlg& dlg);
};

class kpcDlgLeftBar : public kpcDlgSideBar<kpcDlgLeftBar> {
 public:
  using kpcDlgSideBar::kpcDlgSideBar;
  std::string className() const override { return "kpcDlgLeftBar"; }
  static Dock At(const kpcDlg& dlg);

 protected:
  bool movesOnResize() const override { return false; }
};

class kpcDlgRightBar : public kpcDlgSideBar<kpcDlgRightBar> {
 public:
  using kpcDlgSideBar::kpcDlgSideBar;
  std::string className() const override { return "kpcDlgRightBar"; }
  static Dock At(const kpcDlg& dlg);
};
