/*
 * Builds, sizes and adjusts the library's dialog windows. The factory functions at the end feed
 * one constructor, which has Place work out parent, position and size first, because the runtime
 * dialog takes them when it is constructed. Once create() has run, addBar, setCanvas and Register
 * work on the drawing area, and resize later uses what they left behind: bar thicknesses, the pane
 * and the anchors. Vertical positions count upward from the bottom edge, hence the sign changes in
 * several places. The caption-button and stay-on-top switches call the system library directly.
 */
#include "library/window/dialogwindow.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/window/edgebars.h"
#include "library/window/scrollpane.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/windowhost.h"
#include "runtime/os/winapi/dllcall.h"
#include "runtime/os/winapi/windowhost.h"

namespace {

using rt::Value;
using rt::gui::Point;
using rt::gui::Size;

constexpr int kUsualCaption = 19;
constexpr int kFrameRecessed = 2;

// Window style bits in the system library's numbering.
constexpr int32_t kStyleIndex = -16;
constexpr int32_t kExStyleIndex = -20;
// The minimise bit (0x20000) and the maximise bit (0x10000) together; the next constant joins the
// system menu bit (0x80000) with the same maximise bit.
constexpr int32_t kMinMaxBoxes = 0x30000;
constexpr int32_t kSysMenuAndMaxBox = 0x90000;
constexpr int32_t kMaxBox = 0x10000;
constexpr int32_t kContextHelp = 0x400;
constexpr int32_t kTopmost = -1;
constexpr int32_t kNotTopmost = -2;
constexpr int32_t kKeepSizeAndPlace = 43;  // no size, no move, no redraw, frame changed

// The system library for the length of one change; nothing when it cannot be loaded.
class User32 {
 public:
  User32() : handle_(rt::os::LoadDll("USER32.DLL")) {}
  ~User32() {
    if (handle_ != 0) rt::os::UnloadDll(handle_);
  }
  // A copy would unload the same handle again in its destructor, so copying is ruled out.
  User32(const User32&) = delete;
  User32& operator=(const User32&) = delete;
  bool loaded() const { return handle_ != 0; }
  int32_t call(std::string_view entry, rt::os::DllArgs args) { return rt::os::CallDll(handle_, entry, std::move(args)); }

 private:
  int handle_;
};

// A value that is not a window counts as 0 x 0, so a dialog centred in it lands around the
// parent's origin, at negative coordinates.
Size SizeOf(const Value& window) {
  auto w = rt::gui::AsWindow(window);
  return w ? w->currentSize() : Size{};
}

// The application window's drawing area, NIL when there is none.
Value AppDrawingArea() {
  auto app = rt::SetAppWindow().as<rt::GuiDialog>();
  return app && app->drawingArea ? Value(rt::ObjectPtr(app->drawingArea)) : Value();
}

// The style bits SetBtn removes for cMode (upper-cased); 0 for none.
int32_t ButtonBitsToRemove(const std::string& mode) {
  // Matches a substring, so "HELP", "NOMINMAX" and the empty string (found at 0) all end here;
  // "NONE" does not occur in the text and reaches its own test.
  if (std::string("HELP_NOMINMAX").find(mode) != std::string::npos) return kMinMaxBoxes;
  if (mode == "NONE") return kSysMenuAndMaxBox;
  if (mode == "DISABLEMAX") return kMaxBox;
  return 0;
}

}  // namespace

// With 10 rows, 40 columns, a 19-pixel caption and an 800 x 600 parent, the result is 408 x 228 at
// x 196, y 186. A 23-pixel caption makes it 232 high, at y 184.
DlgRect kpDlgRect(double nRows, double nCols, Size parent, double nRowAdj, double nColAdj, int caption,
                  bool pixels) {
  DlgRect r;
  if (pixels) {
    r.width = nCols;
    r.height = nRows;
  } else {
    r.width = nCols * 10 + 8;
    r.height = nRows * 20 + 28 + (caption - kUsualCaption);
    nColAdj *= 10;
    nRowAdj *= 20;
  }
  r.x = std::trunc((parent.w - r.width) / 2) + nColAdj;
  // Subtracted because y grows upward: an nRowAdj of 2 rows turns y 186 into 146, which is 40
  // pixels lower on the screen.
  r.y = std::trunc((parent.h - r.height) / 2) - nRowAdj;
  return r;
}

kpcDlg::Placement kpcDlg::Place(const Value& nRows, const Value& nCols, const Value& oParent,
                                const Value& oOwner, const Value& nRowAdj, const Value& nColAdj,
                                const Value& cMode, const Value& aApp, const Value& lOvdPx) {
  // The comparison is exact, so even a lower-case "n" selects the rectangle branch. That branch
  // leaves parent and owner NIL and ignores rows, columns and adjustments.
  if (cMode.textOr("N") != "N") {
    Point pos = rt::gui::ToPoint(aApp);
    Value size = aApp.isArray() ? Value(rt::NewArray({aApp.array()->get(3), aApp.array()->get(4)})) : Value();
    return {Value(), Value(), pos, rt::gui::ToSize(size)};
  }
  Value parent = oParent.isNil() ? AppDrawingArea() : oParent;
  bool pixels = !lOvdPx.logicalOr(false) && IsPixelMode(kpSetCoords().textOr("rc"));
  DlgRect r = kpDlgRect(nRows.numOr(0), nCols.numOr(0), SizeOf(parent), nRowAdj.numOr(0), nColAdj.numOr(0),
                        rt::gui::CaptionHeight(), pixels);
  // Positions lose their fraction while sizes are rounded: 2.75 columns give a width of 35.5,
  // which becomes 36.
  return {parent, oOwner, {static_cast<int>(r.x), static_cast<int>(r.y)},
          {static_cast<int>(std::lround(r.width)), static_cast<int>(std::lround(r.height))}};
}

kpcDlg::kpcDlg(const Value& nRows, const Value& nCols, const Value& cTitle, const Value& oParent,
               const Value& oOwner, const Value& aPres, const Value& nRowAdj, const Value& nColAdj,
               const Value& lVisible, const Value& cMode, const Value& aApp, const Value& lOvdPx)
    : kpcDlg(Place(nRows, nCols, oParent, oOwner, nRowAdj, nColAdj, cMode, aApp, lOvdPx), cTitle, aPres,
             lVisible) {}

kpcDlg::kpcDlg(Placement place, const Value& cTitle, const Value& aPres, const Value& lVisible)
    : rt::GuiDialog(place.parent, place.owner, place.pos, place.size, aPres, lVisible.logicalOr(false)) {
  border = kBorderSizeable;
  taskList = true;
  sysMenu = true;
  title = cTitle.textOr(" ");
}

bool kpcDlg::create() {
  // A failed base create returns before drawingArea is dereferenced.
  if (!rt::GuiDialog::create()) return false;
  Value colours = kpSetColor();
  if (colours.isArray()) drawingArea->setPresParam(rt::gui::pp::kBackground, colours.array()->get(2));
  return true;
}

// An unset state reads as false; released() returns it to unset.
bool kpcDlg::StayOnTop() { return stayOnTop_.value_or(false); }

bool kpcDlg::StayOnTop(bool onTop) {
  User32 user32;
  if (!user32.loaded()) return StayOnTop();
  int32_t handle = rt::gui::WindowHandle(std::static_pointer_cast<rt::gui::Window>(shared_from_this()));
  // Only a result of 1 updates the stored state, so after a refusal the caller gets the previous
  // value back.
  if (user32.call("SetWindowPos", {handle, onTop ? kTopmost : kNotTopmost, 0, 0, 0, 0, kKeepSizeAndPlace}) == 1)
    stayOnTop_ = onTop;
  // kKeepSizeAndPlace suppresses the redraw, so the repaint is requested here.
  invalidateRect();
  return StayOnTop();
}

bool kpcDlg::addBar(const Value& cMode, const Value& nRC) {
  // The appended blank guarantees a first character when cMode is empty; a blank matches no case,
  // and nothing is added.
  char side = static_cast<char>(std::toupper(static_cast<unsigned char>(cMode.textOr(" ").append(" ")[0])));
  double rc = nRC.numOr(0);
  Point da = drawingArea->currentPos();
  Size size = drawingArea->currentSize();
  auto self = std::static_pointer_cast<kpcDlg>(shared_from_this());
  auto shorten = [](const std::shared_ptr<kpcDlgBar>& bar, int by) {
    if (bar) bar->setSize({bar->currentSize().w, bar->currentSize().h - by});
  };
  switch (side) {
    case 'T': {
      // In every case the thickness is stored and the drawing area shrunk before the bar is
      // constructed, since the bar's At() reads both. Here 1.5 rows give 30 pixels.
      nTopBarHt = static_cast<int>(std::lround(rc * 20));
      drawingArea->setSize({size.w, size.h - nTopBarHt});
      shorten(oLeftBar, nTopBarHt + 1);
      shorten(oRightBar, nTopBarHt + 1);
      oTopBar = std::make_shared<kpcDlgTopBar>(self);
      oTopBar->create();
      break;
    }
    case 'B': {
      nBotBarHt = static_cast<int>(std::lround(rc * 20));
      // Raising the origin by the same amount as the height shrinks keeps the top edge where it
      // was, so an existing top bar needs no move.
      drawingArea->setPosAndSize({da.x, da.y + nBotBarHt}, {size.w, size.h - nBotBarHt});
      for (const std::shared_ptr<kpcDlgBar>& bar : {std::shared_ptr<kpcDlgBar>(oLeftBar), std::shared_ptr<kpcDlgBar>(oRightBar)}) {
        if (!bar) continue;
        // Side bars made earlier start at the old bottom edge; they move up by the new bar's
        // height and lose as much from their own.
        bar->setPos({bar->currentPos().x, bar->currentPos().y + nBotBarHt});
        shorten(bar, nBotBarHt);
      }
      oBottomBar = std::make_shared<kpcDlgBotBar>(self);
      oBottomBar->create();
      break;
    }
    case 'L': {
      nLeftBarWd = static_cast<int>(std::lround(rc * 10));
      // The origin moves right by what the width loses, so the right edge stays put and an
      // existing right bar still fits.
      drawingArea->setPosAndSize({da.x + nLeftBarWd, da.y}, {size.w - nLeftBarWd, size.h});
      oLeftBar = std::make_shared<kpcDlgLeftBar>(self);
      oLeftBar->create();
      break;
    }
    case 'R': {
      nRightBarWd = static_cast<int>(std::lround(rc * 10));
      drawingArea->setSize({size.w - nRightBarWd, size.h});
      oRightBar = std::make_shared<kpcDlgRightBar>(self);
      oRightBar->create();
      break;
    }
    default: break;
  }
  return true;
}

void kpcDlg::Register() {
  Value children = drawingArea->childList();
  if (!children.isArray() || children.array()->empty()) return;
  int height = drawingArea->currentSize().h;
  // Cleared only after the empty check above, and then rebuilt whole, so calling this again adds
  // no duplicates.
  aRegit.clear();
  for (const Value& child : children.array()->items) {
    auto window = rt::gui::AsWindow(child);
    if (!window) continue;
    // A child at y 500 in a drawing area 600 high is noted as 100 from the top. When the height
    // becomes 700, resize puts it at y 600.
    aRegit.push_back({window, window->currentPos().x, height - window->currentPos().y});
  }
}

void kpcDlg::resize(Size aOld, Size aNew) {
  // Lets the native size changes of the drawing area reach its cached size first.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (const std::shared_ptr<kpcDlgBar>& bar : {std::shared_ptr<kpcDlgBar>(oTopBar), std::shared_ptr<kpcDlgBar>(oBottomBar),
                                                std::shared_ptr<kpcDlgBar>(oLeftBar), std::shared_ptr<kpcDlgBar>(oRightBar)})
    if (bar) bar->resize();
  // The pane grows by the window's change rather than to a computed size, so any difference
  // between the two is preserved.
  if (oBase) {
    Size base = oBase->currentSize();
    oBase->setSize({base.w + aNew.w - aOld.w, base.h + aNew.h - aOld.h});
    oBase->invalidateRect();
  }
  if (!aRegit.empty() && drawingArea) {
    int height = drawingArea->currentSize().h;
    drawingArea->lockUpdate();
    // The anchors hold weak references: a child that has been destroyed or is not in the created
    // state is skipped. Updates are locked around the loop, so the moves show as one repaint.
    for (const Anchor& anchor : aRegit)
      if (auto child = anchor.child.lock(); child && child->status() == rt::gui::kCreated)
        child->setPos({anchor.x, height - anchor.fromTop});
    drawingArea->unlockUpdate();
    drawingArea->invalidateRect();
  }
  rt::GuiDialog::resize(aOld, aNew);
}

void kpcDlg::kpmRefresh(const Value& x1, const Value& x2) {
  if (bRefresh.isBlock()) rt::Eval(bRefresh, x1, x2, self());
}

void kpcDlg::SetBtn(const Value& cMode) {
  std::string mode = rt::Upper(cMode.textOr(""));
  int32_t remove = ButtonBitsToRemove(mode);
  if (remove == 0) return;
  User32 user32;
  if (!user32.loaded()) return;
  int32_t handle = rt::gui::WindowHandle(std::static_pointer_cast<rt::gui::Window>(shared_from_this()));
  int32_t style = user32.call("GetWindowLongA", {handle, kStyleIndex});
  // Zero is taken as a failed read; going on would write a style with no bits set.
  if (style == 0) return;
  // Clears just the chosen bits and writes the others back as they were read.
  user32.call("SetWindowLongA", {handle, kStyleIndex, style & ~remove});
  if (mode == "HELP") user32.call("SetWindowLongA", {handle, kExStyleIndex, kContextHelp});
}

Value kpcDlg::setCanvas(const Value& nBGclr, const Value& nXincr, const Value& nYincr, const Value& nSBclr) {
  Size size = drawingArea->currentSize();
  Value background = nBGclr.isNil() ? Value(-2) : nBGclr;
  if (background.isArray()) background = background.array()->get(2);
  // kpPane takes rows and columns, so pixels are divided by 20 and 10: an 800 x 600 drawing area
  // gives 30 rows and 80 columns.
  oBase = kpPane(1, 1, size.h / 20.0, size.w / 10.0, Value(rt::ObjectPtr(drawingArea)), background, {}, {},
                 nXincr.isNil() ? Value(1) : nXincr, nYincr.isNil() ? Value(1) : nYincr, {}, nSBclr, {}, true);
  oCanvas = Value(rt::ObjectPtr(oBase->oCanvas));
  return oCanvas;
}

void kpcDlg::released() {
  // The bars, pane and block can lead back to this window; dropping them here breaks those cycles.
  // The base class's own release runs last.
  bRefresh = Cargo2 = Cargo3 = Value();
  stayOnTop_.reset();
  oTopBar.reset();
  nTopBarHt = nBotBarHt = nLeftBarWd = nRightBarWd = 0;
  oBottomBar.reset();
  oLeftBar.reset();
  oRightBar.reset();
  aRegit.clear();
  lHandleKeys = false;
  oBase.reset();
  oCanvas = Value();
  rt::GuiDialog::released();
}

kpcDlgPtr kpDlg(const Value& nRows, const Value& nCols, const Value& cTitle, const Value& oParent,
                const Value& oOwner, const Value& aPres, const Value& nRowAdj, const Value& nColAdj,
                const Value& lVisible, const Value& lOvdPx) {
  return std::make_shared<kpcDlg>(nRows, nCols, cTitle, oParent, oOwner, aPres, nRowAdj, nColAdj, lVisible,
                                  Value(), Value(), lOvdPx);
}

kpcDlgPtr kpModal(const Value& nRows, const Value& nCols, const Value& cTitle, const Value& nRowAdj,
                  const Value& nColAdj, const Value& /*nClass*/, const Value& oOwner, const Value& lOvdPx) {
  // The desktop is passed as parent explicitly, because a NIL parent would centre the window in
  // the application's drawing area.
  auto dlg = std::make_shared<kpcDlg>(nRows, nCols, cTitle, rt::AppDesktop(),
                                      oOwner.isNil() ? rt::SetAppWindow() : oOwner, Value(), nRowAdj, nColAdj,
                                      false, Value(), Value(), lOvdPx);
  // Changed after construction because the constructor sets a sizeable border and a system menu;
  // the caller still has to call create().
  dlg->border = rt::GuiDialog::kBorderDialog;
  dlg->sysMenu = false;
  return dlg;
}

kpcDlgPtr kpApp(const Value& cTitle, const Value& lVisible, const Value& cStyle, const Value& lFull) {
  Size desktop = SizeOf(rt::AppDesktop());
  // The fallback when lFull is set, there is no window host, or the host cannot report a work
  // area. Otherwise the rectangle is replaced with y flipped: on a desktop 1080 high, a work area
  // from 0 to 1040 gives y 40 and height 1040.
  Value rect = rt::NewArray({0, 0, desktop.w, desktop.h});
  rt::os::ScreenRect area;
  rt::os::WindowHost* host = rt::os::CurrentWindowHost();
  if (!lFull.logicalOr(false) && host && host->workArea(area))
    rect = rt::NewArray({area.left, desktop.h - area.bottom, area.right - area.left, area.bottom - area.top});
  // Mode "A" is simply not "N", so Place takes the rectangle as it is and the NIL rows and columns
  // do not matter.
  auto dlg = std::make_shared<kpcDlg>(Value(), Value(), cTitle, Value(), Value(), Value(), Value(), Value(),
                                      lVisible, "A", rect);
  if (cStyle.textOr("recessed") == "recessed") dlg->border = kFrameRecessed;
  return dlg;
}
