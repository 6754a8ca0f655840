// The preview window: the recorded page on a scroll area at the left, a panel
// of zoom, page, print and option controls at the right, and the window's own
// event loop in the caller's thread. Buttons, clicks on the page and the close
// box post keys to the invisible key holder, whose handler is pWinKeys.
#include "library/controls/decorationstatics.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/controls/toggleboxes.h"
#include "library/print/kpcprv3.h"
#include "library/util/numbers.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/drawingarea.h"
#include "runtime/gui/windowdevice.h"

namespace {

// Shows recorded pages in a window and returns the user's choice as a number. The first openPwin
// builds the window; later calls reuse it and refresh the buttons and the page. The space oPS
// serves both recording and display, so it is pointed at the page control before the event loop
// and back at the printer device after it. Controls mostly post key codes to oKeySay rather than
// act themselves, which gives keyboard and mouse one path through pWinKeys. The handlers capture
// this, so the window must not outlive the object.
constexpr double kWinRows = 26;
constexpr double kWinCols = 70;
constexpr long long kNavy = 25165824;
constexpr long long kGrey = 25198720;
constexpr int kPointerArrow = 1;
constexpr int kPointerMove = 4;

rt::Value Pair(const rt::Value& a, const rt::Value& b) { return rt::Value(rt::NewArray({a, b})); }

}  // namespace

// Covers an object released without a call to destroy(): the window's handlers point back to this
// object.
kpcPrv3::~kpcPrv3() {
  if (oPwin && oPwin->status() == 1) oPwin->destroy();
}

// The Quit button's visibility is the stored mode. openPwin shows or hides it, and pWinKeys relies
// on that to decide what C, Q and R do, so hiding the button elsewhere would change those keys.
bool kpcPrv3::isPageMode() const { return oQuit && oQuit->isVisible(); }

// The font is set again after configure in both directions. The viewport is set for the screen
// only, where the page is scaled to the control. oPage must exist before the call with true, so
// buildWindow has to run first.
void kpcPrv3::bindToScreen(bool screen) {
  if (!ready()) return;
  if (screen) {
    oPS->configure(oPage->windowDevice());
    oPS->setMode(1);
    oPS->setFont(oFont);
    oPS->setViewPort(calcVP());
  } else {
    oPS->configure(device());
    oPS->setMode(0);
    oPS->setFont(oFont);
  }
}

int kpcPrv3::openPwin(const rt::Value& lShowPage, const rt::Value& lMax, const rt::Value& lStayOnTop,
                      const rt::Value& nLevelArg, const rt::Value& lPrnPromptArg, const rt::Value& lShowMarginArg,
                      const rt::Value& lShowFirstArg, const rt::Value& nRefColWd, const rt::Value& lScrollDelay,
                      const rt::Value& nIcon) {
  RT_PROC("kpcPrv3:openPwin");
  if (!ready()) return 0;
  aLocals.pageMode = !rt::Empty(lShowPage) && lShowPage.logicalOr(false);
  nRetval = 0;
  // Set before buildWindow, because the panel divides by it to get the limit of the column
  // spinner.
  nColWid = nRefColWd.numOr(nPt);
  // The margin, prompt, first-page, stay-on-top, scroll-delay, icon, maximise and zoom arguments
  // count on the first call only; later calls keep the window as the user left it.
  const bool firstCall = !lIsOpen;
  if (firstCall) {
    lPrnPrompt = lPrnPromptArg.logicalOr(true);
    lShowMargin = lShowMarginArg.logicalOr(true);
    lShowFirst = lShowFirstArg.logicalOr(false);
    buildWindow(lStayOnTop.logicalOr(false), lScrollDelay.logicalOr(false), nIcon.intOr(1));
  }
  if (aLocals.pageMode) {
    aLocals.closeButton->setCaption(rt::Value("~Continue"));
    oQuit->show();
    aLocals.runButton->show();
  } else {
    aLocals.closeButton->setCaption(rt::Value("~Close"));
    oQuit->hide();
    aLocals.runButton->hide();
  }
  // The page being recorded is closed before its space is switched over to the window.
  oPS->segClose();
  bindToScreen(true);
  if (firstCall) {
    lIsOpen = true;
    const bool maximise = lMax.logicalOr(true);
    if (maximise) oPwin->setFrameState(rt::GuiDialog::kFrameMaximized);
    // The starting level is reached by single zoom steps, four if none is given. In a maximised
    // window the area is also pushed three steps back after each one.
    for (int i = 0; i < nLevelArg.intOr(4); ++i) {
      zoom(1);
      if (maximise) oArea->push(-3);
    }
  }
  // Show the last page recorded, or the first when asked.
  if (!aSegments.empty()) {
    if (!aLocals.pageMode && lShowFirst) {
      gotoPage(rt::Value(1));
    } else {
      // Turns the handle in nSeg into a page number: third in the list gives index 2 and so page
      // 3. A handle not in the list gives the page count plus one, which gotoPage ignores.
      gotoPage(rt::Value(static_cast<int>(std::find(aSegments.begin(), aSegments.end(), nSeg) - aSegments.begin()) + 1));
    }
  } else {
    drawseg();
  }
  oPwin->show();
  rt::SetAppFocus(oPwin->self());
  // The key holder takes the focus last, so the first key pressed reaches pWinKeys.
  rt::SetAppFocus(oKeySay->self());
  // Still true from the previous call in page mode; without the reset the loop would end at once.
  lExit = false;
  rt::DispatchEventsUntil([this](int) { return lExit; });
  // Puts the space back on the printer device, so the caller can go on recording after Continue or
  // Run.
  bindToScreen(false);
  return nRetval;
}

void kpcPrv3::buildWindow(bool lStayOnTop, bool lScrollDelay, int nIcon) {
  const rt::Value title("  Preview for " + devName().textOr(""));
  oPwin = kpDlg(kWinRows, kWinCols, title, rt::AppDesktop(), {}, {}, rt::Value(-0.7), rt::Value(0), {}, rt::Value(true));
  oPwin->icon = nIcon;
  oPwin->create();
  // The close box posts Esc: the window stays until destroy().
  oPwin->onClose = rt::NewBlock([this](rt::ValueList&) {
    oKeySay->post(rt::gui::event::kKeyboard, rt::Value(27));
    return rt::Value();
  });
  oPwin->onResize = rt::NewBlock([this](rt::ValueList& a) {
    resizeArea(rt::gui::ToSize(a[0]), rt::gui::ToSize(a[1]));
    return rt::Value();
  });
  // Whenever the window regains the focus it is handed on to the key holder, or the preview keys
  // would stop working after a switch of windows.
  oPwin->onSetInputFocus = rt::NewBlock([this](rt::ValueList&) {
    if (oKeySay) rt::SetAppFocus(oKeySay->self());
    return rt::Value();
  });
  if (lStayOnTop) oPwin->StayOnTop(true);
  const rt::Value area(oPwin->drawingArea);
  // One block serves the key holder and the drawing area, and panelButton copies it from there. It
  // must therefore be attached before buildPanel runs.
  const rt::Value keys = rt::Value(rt::NewBlock([this](rt::ValueList& a) {
    pWinKeys(rt::gui::WholeKey(a[0]));
    return rt::Value();
  }));
  oKeySay = kpSay(1, 1, " ", area, rt::Value(1), rt::Value("C"), {}, {}, {}, rt::Value(true), rt::Value(true));
  oKeySay->onKeyboard = keys;
  // The key holder has the focus, so wheel events can arrive here; they are passed on to the
  // scroll area.
  oKeySay->onWheel = rt::NewBlock([this](rt::ValueList& a) {
    if (oArea) oArea->post(rt::gui::event::kWheel, a[0], a[1]);
    return rt::Value();
  });
  oPwin->drawingArea->onKeyboard = keys;
  oPanel = kpMSay(1, kWinCols - 11, kWinRows, 12, "", area, {}, {}, {}, {}, {}, rt::Value(true));
  buildPanel();
  const double areaRows = kWinRows;
  const double areaCols = kWinCols - 12;
  // The area is 26 rows by 58 columns and the canvas one larger each way, so there is something to
  // scroll from the start.
  oArea = kpScrArea(1, 1, areaRows, areaCols, area, areaRows + 1, areaCols + 1, {}, {}, rt::Value(kGrey),
                    rt::Value(10), rt::Value(10), {}, rt::Value(lScrollDelay), rt::Value(true));
  oArea->onWheel = rt::NewBlock([this](rt::ValueList& a) {
    const rt::Value amount = a[1].isArray() ? a[1].array()->get(2) : rt::Value();
    oArea->bump(amount.numOr(0) > 0 ? -1 : 1);
    return rt::Value();
  });
  oCV = oArea->oCanvas;
  // The page on the canvas, in rows and columns: a column is half a row.
  double ratio = 1, pageRows = 0, pageCols = 0;
  // Portrait fixes the height and derives the width: for paper of 612 by 792, 24 rows and 24 *
  // 0.773 * 2, about 37.1 columns. Landscape fixes the width at 52 columns and halves the result,
  // about 20.1 rows for the same paper turned. A zero divisor falls back to a ratio of 1.
  if (cOrient == "P") {
    ratio = aPaperSize[1] > 0 ? aPaperSize[0] / aPaperSize[1] : 1;
    pageRows = areaRows - 2;
    pageCols = pageRows * ratio * 2;
  } else {
    ratio = aPaperSize[0] > 0 ? aPaperSize[1] / aPaperSize[0] : 1;
    pageCols = areaCols - 6;
    pageRows = pageCols * ratio / 2;
  }
  // Centres the page with half a row or column added: 24 rows in 26 start at 1.5.
  const double top = (areaRows - pageRows) / 2 + 0.5;
  const double left = (areaCols - pageCols) / 2 + 0.5;
  oPage = kpMSay(top, left, pageRows, pageCols, "", rt::Value(oCV), {},
                 Pair(rt::Value(16777216), rt::Value(33554431)), {}, {}, {}, rt::Value(true));
  // Capturing the mouse lets the release arrive even when the pointer has left the page; otherwise
  // lDrag could stay on after the button is up.
  oPage->onLbDown = rt::NewBlock([this](rt::ValueList& a) {
    lDrag = true;
    oPage->captureMouse(true);
    aDragStart = rt::gui::ToPoint(a[0]);
    oPage->setPointer(kPointerMove);
    return rt::Value();
  });
  oPage->onLbUp = rt::NewBlock([this](rt::ValueList& a) {
    // Only a release at exactly the starting point counts as a click; a movement of a single pixel
    // is a drag and does not zoom.
    const bool click = rt::gui::ToPoint(a[0]) == aDragStart;
    lDrag = false;
    oPage->captureMouse(false);
    oPage->setPointer(kPointerArrow);
    // A click without a drag zooms in.
    if (click) oKeySay->post(rt::gui::event::kKeyboard, rt::Value(43));
    return rt::Value();
  });
  // 45 is '-', so a right click zooms out by the same path as the key.
  oPage->onRbDown = rt::NewBlock([this](rt::ValueList&) {
    oKeySay->post(rt::gui::event::kKeyboard, rt::Value(45));
    return rt::Value();
  });
  // Runs on every movement; dragpage does nothing unless lDrag is on.
  oPage->onMotion = rt::NewBlock([this](rt::ValueList& a) {
    dragpage(rt::gui::ToPoint(a[0]));
    return rt::Value();
  });
}

namespace {

// Rows of the Print and options boxes: developer mode has no copies spinner
// but the reference spinners.
struct PanelLayout {
  double printHt, printRow, copiesRow, optionsHt, optionsRow, stayRow, marginRow;
};
// The two boxes trade 1.5 rows between the modes, and both layouts end at row 21.7, just above the
// Close button at 22. In developer mode copiesRow is 0 because buildPanel does not read it there.
constexpr PanelLayout kNormalLayout{7.85, 7.8, 6.4, 3.45, 18.25, 1.9, 3.25};
constexpr PanelLayout kDeveloperLayout{6.35, 6.4, 0, 4.95, 16.75, 3.75, 4.85};

}  // namespace

// Makes a button whose action is a key press sent to the key holder. With focus set, the focus
// also returns there, so typing goes on working after a click. A null font leaves the library's
// default.
std::shared_ptr<kpcPshBtn> kpcPrv3::panelButton(const PanelButton& b, const rt::Value& parent) {
  PshBtnArgs a;
  a.nRow = b.row;
  a.nCol = b.col;
  a.nColWd = b.width;
  a.oParent = parent;
  a.xCap = rt::Value(b.caption);
  // Copied out because the block outlives b, which is a temporary at the call sites.
  const int key = b.key;
  const bool focus = b.focus;
  a.bAct = rt::Value(rt::NewBlock([this, key, focus](rt::ValueList&) {
    oKeySay->post(rt::gui::event::kKeyboard, rt::Value(key));
    if (focus) rt::SetAppFocus(oKeySay->self());
    return rt::Value();
  }));
  a.nGroup = rt::Value(b.group);
  a.lTabStop = rt::Value(b.tabStop);
  if (b.font) a.cCompname = rt::Value(b.font);
  a.lOvdPx = rt::Value(true);
  auto button = kpPshBtn(a);
  // A button that has the focus still answers the preview keys.
  button->onKeyboard = oPwin->drawingArea->onKeyboard;
  return button;
}

void kpcPrv3::buildPanel() {
  const rt::Value panel(oPanel);
  const PanelLayout& layout = lDev ? kDeveloperLayout : kNormalLayout;
  buildZoomAndPageBoxes(panel);
  const rt::Value printBox(kpGbox(10.15, 1.7, layout.printHt, 10.5, panel, rt::Value("Print"), {}, rt::Value(true)));
  buildPrintBox(printBox, layout.printRow);
  const rt::Value optionsBox(
      kpGbox(layout.optionsRow, 1.7, layout.optionsHt, 10.5, panel, rt::Value(), {}, rt::Value(true)));
  const rt::Value small("8.Arial");
  const rt::Value smallColors = Pair(rt::Value(9), rt::Value(-2));
  if (!lDev) {
    kpSay(layout.copiesRow, 1.8, "Copies:", printBox, rt::Value(4.7), rt::Value("L"), smallColors, small, {}, {},
          rt::Value(true));
    oSpinL = spinner(printBox, layout.copiesRow, 6.0, 1, 99, nNumCopies, [this](int n) { nNumCopies = n; });
  } else {
    kpSay(1.7, 1.8, "Ref Row", optionsBox, rt::Value(4.7), rt::Value("L"), smallColors, small, {}, {},
          rt::Value(true));
    // Counts the whole rows below the top margin: a page height of 792 with a margin of 36 and
    // rows of 12 gives 63.
    const int rows = static_cast<int>(std::lround((aPageSize[1] - nTopMar) / nRowHt));
    oSpinL = spinner(optionsBox, 1.65, 6.2, 0, rows, nRefLine, [this](int n) {
      nRefLine = n;
      drawRefLine();
    });
    kpSay(2.7, 1.8, "Ref Col", optionsBox, rt::Value(4.7), rt::Value("L"), smallColors, small, {}, {},
          rt::Value(true));
    // A column width of zero or less would make the division meaningless, so the spinner is then
    // held at 0.
    const int cols = nColWid > 0 ? static_cast<int>(std::lround((aPageSize[0] - nLeftMar) / nColWid)) : 0;
    // oSpinC stays empty in normal mode, which the key handler has to allow for.
    oSpinC = spinner(optionsBox, 2.65, 6.2, 0, cols, nRefCol, [this](int n) {
      nRefCol = n;
      drawRefCol();
    });
  }
  buildOptions(optionsBox, layout.stayRow, layout.marginRow);
  const char* arial10 = "10.Arial";
  // The codes are capital letters: 67 for C, 82 for R, 81 for Q and 72 for H. They must agree with
  // the tests in pWinKeys.
  aLocals.closeButton = panelButton({22.0, 3.0, 8, "~Close", 67, arial10, 4, false, false}, panel);
  aLocals.runButton = panelButton({23.2, 3.0, 8, "~Run", 82, arial10, 4, false, false}, panel);
  aLocals.runButton->hide();
  oQuit = panelButton({24.4, 3.0, 8, "~Quit", 81, arial10, 4, false, false}, panel);
  // Starts hidden, so isPageMode() is false until openPwin decides.
  oQuit->hide();
  panelButton({25.8, 3.5, 7, "~Help", 72, nullptr, 4, false, false}, panel);
}

void kpcPrv3::buildZoomAndPageBoxes(const rt::Value& panel) {
  // Takes the background from the library's current colours, so the labels blend in with the
  // panel.
  const rt::Value labelColors = Pair(rt::Value(kNavy), kpSetColor().array()->get(2));
  const rt::Value zoomBox(kpGbox(1.25, 1.7, 3.7, 10.5, panel, rt::Value("Zoom"), {}, rt::Value(true)));
  kpSay(2.05, 2.5, "Level", zoomBox, rt::Value(4), rt::Value("C"), labelColors, rt::Value("10.Arial"), {}, {},
        rt::Value(true));
  oLevelSay = kpStatBar(2.05, 7.0, zoomBox, 3, {}, {}, rt::Value("c"), {}, {}, {}, rt::Value(true));
  oLevelSay->setCaption(rt::Value(kpStrnum(rt::Value(nLevel))));
  panelButton({3.55, 2.5, 3, "-", 45, "16.MS Sans Serif Bold", 1, false, true}, zoomBox);
  panelButton({3.55, 7.0, 3, "+", 43, "12.MS Sans Serif Bold", 2, false, true}, zoomBox);

  const rt::Value pageBox(kpGbox(5.2, 1.7, 4.7, 10.5, panel, rt::Value("Page"), {}, rt::Value(true)));
  oPageSay = kpStatBar(2.05, 3.2, pageBox, 6, {}, {}, rt::Value("c"), {}, {}, {}, rt::Value(true));
  const char* font = "10.MS Sans Serif";
  panelButton({3.3, 3.1, 2.5, "<", 44, font, 1, false, true}, pageBox);
  panelButton({3.3, 7.0, 2.5, ">", 46, font, 2, false, true}, pageBox);
  // The same values as the Ctrl+comma and Ctrl+period codes in the key handler, which go to the
  // first and last page.
  panelButton({4.55, 1.7, 2.5, "<<", 590012, font, 2, false, true}, pageBox);
  panelButton({4.55, 4.8, 3, "~N#", 78, "8.MS Sans Serif", 2, false, true}, pageBox);
  panelButton({4.55, 8.3, 2.5, ">>", 590014, font, 3, false, true}, pageBox);
}

// Makes one of the three choices of what to print. The handler uses oPget and oTget, which
// buildPrintBox creates after the buttons, so no button may be selected before that method has
// finished.
rt::Value kpcPrv3::radioButton(const rt::Value& box, double row, const char* caption, int group,
                               const std::string& mode) {
  RadChkArgs a;
  a.nRow = row;
  a.nCol = 2.0;
  a.cStyle = rt::Value("rb");
  a.cCaption = rt::Value(caption);
  a.oParent = box;
  a.nGroup = rt::Value(group);
  a.lTabStop = rt::Value(true);
  a.lOvdpx = rt::Value(true);
  const rt::Value radio = kpRadChk(a);
  auto button = radio.as<rt::gui::ToggleButton>();
  button->onSelected = rt::NewBlock([this, mode](rt::ValueList& args) {
    // A button that loses its selection reports false; acting on it could overwrite the mode just
    // chosen.
    if (!args[0].logicalOr(false)) return rt::Value();
    cPrintWhat = mode;
    // The range fields accept input in range mode only, and the focus then moves into the first of
    // them.
    for (const auto& field : {oPget, oTget}) {
      if (mode == "range") {
        field->enable();
      } else {
        field->disable();
      }
    }
    rt::SetAppFocus(mode == "range" ? oPget->self() : oKeySay->self());
    return rt::Value();
  });
  button->onKeyboard = oPwin->drawingArea->onKeyboard;
  if (mode == "all") button->setData(rt::Value(true));
  button->create();
  return radio;
}

void kpcPrv3::buildPrintBox(const rt::Value& printBox, double printRow) {
  // Has to agree with the button that radioButton marks at the start, since pWinKeys prints by
  // this text and not by the button's state.
  cPrintWhat = "all";
  aLocals.allPages = radioButton(printBox, 1.85, "~All Pages", 1, "all");
  aLocals.currentPage = radioButton(printBox, 2.85, "C~urrent Page", 2, "curr");
  aLocals.range = radioButton(printBox, 3.85, "Rang~e", 3, "range");
  const rt::Value labelColors = Pair(rt::Value(kNavy), kpSetColor().array()->get(2));
  const rt::Value small("7.Arial");
  kpSay(5.05, 1.8, "Pg", printBox, rt::Value(1.3), rt::Value("C"), labelColors, small, {}, {}, rt::Value(true));
  kpSay(5.05, 6.5, "to", printBox, rt::Value(1), rt::Value("C"), labelColors, small, {}, {}, rt::Value(true));
  // The range fields hold three digits and start empty and disabled.
  auto rangeField = [&](double col) {
    // This field is created directly instead of through a library helper, so its grid position is
    // converted to pixels here.
    const PixelRect r = Placement(printBox, rt::Value(true)).rect(5.0, col, 1, 2.5);
    auto field = std::make_shared<rt::GuiSle>(printBox, rt::Value(), r.pos(), r.size());
    field->bufferLength = 3;
    field->setFontCompoundName("8.Arial");
    field->create();
    field->disable();
    return field;
  };
  oPget = rangeField(3.4);
  oTget = rangeField(7.8);
  auto print = panelButton({printRow, 2.0, 8.5, "~Print", 112, nullptr, 4, true, true}, printBox);
  // Enter on the button prints; other keys go to the key handler.
  print->onKeyboard = rt::NewBlock([this](rt::ValueList& args) {
    const int key = rt::gui::WholeKey(args[0]);
    oKeySay->post(rt::gui::event::kKeyboard, rt::Value(key == 13 ? 112 : key));
    return rt::Value();
  });
}

// Builds a spinner that hands its value to apply whenever it changes.
std::shared_ptr<kpcSpin> kpcPrv3::spinner(const rt::Value& parent, double row, double col, int min, int max,
                                          int value, std::function<void(int)> apply) {
  SpinArgs a;
  a.nRow = row;
  a.nCol = col;
  a.aLimits = Pair(rt::Value(min), rt::Value(max));
  a.oParent = parent;
  a.nColWd = rt::Value(4.4);
  a.lOvdPx = rt::Value(true);
  auto spin = kpSpin(a);
  // Set before onChanged is attached, so the starting value does not run apply and draw a
  // reference line during construction.
  spin->setData(rt::Value(value));
  // The spinner owns the blocks below; a shared pointer inside them would be a cycle that keeps it
  // alive for good.
  std::weak_ptr<kpcSpin> weak = spin;
  const rt::Value update(rt::NewBlock([weak, apply](rt::ValueList&) {
    if (auto s = weak.lock()) apply(s->editBuffer().intOr(0));
    return rt::Value();
  }));
  spin->onChanged = update;
  // Typed keys reach spinkeys together with the update block, so a typed number is applied just
  // like a click on the arrows.
  spin->onKeyboard = rt::NewBlock([this, update, weak](rt::ValueList& args) {
    if (auto s = weak.lock()) spinkeys(rt::gui::WholeKey(args[0]), update, s);
    return rt::Value();
  });
  return spin;
}

void kpcPrv3::buildOptions(const rt::Value& optionsBox, double stayRow, double marginRow) {
  RadChkArgs stay;
  stay.nRow = stayRow;
  stay.nCol = 2.5;
  stay.cStyle = rt::Value("cb");
  stay.cCaption = rt::Value("~StayOnTop");
  stay.oParent = optionsBox;
  stay.lOvdpx = rt::Value(true);
  aLocals.stayOnTop = kpRadChk(stay);
  auto stayBox = aLocals.stayOnTop.as<rt::gui::ToggleButton>();
  // Read from the window, where buildWindow has already applied the caller's wish, so the box and
  // the window start in agreement.
  stayBox->setData(rt::Value(oPwin->StayOnTop()));
  // The S key calls selected() on this box, so the key and a click both change the window through
  // here.
  stayBox->onSelected = rt::NewBlock([this](rt::ValueList& args) {
    oPwin->StayOnTop(args[0].logicalOr(false));
    rt::SetAppFocus(oKeySay->self());
    return rt::Value();
  });
  stayBox->create();
  // The caption names what a press will do, not the present state. 77 is M, which leads to togmar,
  // and that method then keeps the caption up to date through oMargBtn.
  oMargBtn = panelButton({marginRow, 2.6, 7.2, lShowMargin ? "Hide ~Margin" : "Show ~Margin", 77, nullptr, 4, true, true},
                         optionsBox);
}
