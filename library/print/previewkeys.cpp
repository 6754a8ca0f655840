// The preview's key handler and what its keys do: close, continue, run or
// quit, zoom, page, scroll, copies and reference spinners, print, margin,
// print choice and stay-on-top.
#include <cmath>

#include "library/print/kpcprv3.h"
#include "library/print/printprompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guicheckbox.h"

namespace {

// Maps key codes to preview actions. pWinKeys is the entry point: it either sets nRetval and
// lExit, which ends the event loop in openPwin, or calls the method that zooms, scrolls, changes
// page or prints. Page changes go through gotoPage, which looks up a segment in aSegments, stores
// it in nSeg and redraws. Unless the window is closing, the handler finishes by setting the focus,
// normally back to the key holder so that the next key arrives here too.
constexpr int kEsc = 27;
constexpr int kPgUp = 65569, kPgDn = 65570;
constexpr int kLeft = 65573, kUp = 65574, kRight = 65575, kDown = 65576;
constexpr int kCtrlLeft = 589861, kCtrlUp = 589862, kCtrlRight = 589863, kCtrlDown = 589864;
constexpr int kShiftLeft = 196645, kShiftUp = 196646, kShiftRight = 196647, kShiftDown = 196648;
constexpr int kCtrlComma = 590012, kCtrlPeriod = 590014;
constexpr int kAlt = 327680;

// The letter's upper and lower case and Alt with it.
bool IsLetter(int key, char letter) {
  // For 'C' this accepts 67, 99 and 327747.
  return key == letter || key == letter + 32 || key == kAlt + letter;
}

// Steps `spin` by one toward `delta`; true when the value changed.
bool Step(const std::shared_ptr<kpcSpin>& spin, int delta) {
  if (!spin) return false;
  const int value = spin->editBuffer().intOr(0);
  const int next = value + delta;
  // A step past a limit is refused, not clamped, so the value stays and the caller learns that
  // nothing changed.
  if (next < spin->nMin || next > spin->nMax) return false;
  spin->setData(rt::Value(next));
  return true;
}

}  // namespace

void kpcPrv3::pWinKeys(int nKey) {
  RT_PROC("kpcPrv3:pWinKeys");
  // The control that gets the focus at the end. The range branches below replace it with the first
  // range field.
  rt::Value oFocus = oKeySay ? oKeySay->self() : rt::Value();
  const bool pageMode = isPageMode();
  // Big jumps: the area's height in steps less five, at least one step.
  const int bigJump = oArea ? std::max(1, static_cast<int>(oArea->currentSize().h / oArea->nYincr) - 5) : 1;
  // The change action runs after a real step only, so a spinner already at its limit causes no
  // redraw.
  auto stepSpin = [](const std::shared_ptr<kpcSpin>& spin, int delta) {
    if (Step(spin, delta)) rt::Eval(spin->onChanged);
  };
  if (nKey == kEsc) {
    nRetval = 0;
    lExit = true;
  } else if (IsLetter(nKey, 'C')) {
    // openPwin returns nRetval to its caller: 1 for continue and 2 for run, both in page mode, and
    // 0 for closing or quitting.
    nRetval = pageMode ? 1 : 0;
    lExit = true;
  } else if (IsLetter(nKey, 'H')) {
    showhelp(oPwin);
  } else if (IsLetter(nKey, 'Q')) {
    if (pageMode) {
      nRetval = 0;
      lExit = true;
    }
  } else if (IsLetter(nKey, 'R')) {
    if (pageMode) {
      nRetval = 2;
      lExit = true;
    }
  } else if (nKey == '-') {
    zoom(-1);
  } else if (nKey == '+' || nKey == '=') {
    zoom(1);
  } else if (nKey == '.') {
    gotoPage(rt::Value("next"));
  } else if (nKey == ',') {
    gotoPage(rt::Value("prev"));
  } else if (nKey == kCtrlComma) {
    gotoPage(rt::Value(1));
  } else if (nKey == kCtrlPeriod) {
    gotoPage(rt::Value(static_cast<int>(aSegments.size())));
  } else if (IsLetter(nKey, 'N')) {
    // With a single page there is nothing to choose, so no prompt appears. An answer of zero or
    // less leaves the page as it is.
    if (aSegments.size() > 1) {
      const int page = print::CurrentPrompts().askPage(static_cast<int>(aSegments.size()), oPwinValue());
      if (page > 0) gotoPage(rt::Value(page));
    }
  } else if (oArea && (nKey == kUp || nKey == kDown || nKey == kCtrlUp || nKey == kCtrlDown || nKey == kPgUp ||
                       nKey == kPgDn)) {
    const int steps = nKey == kUp ? -1 : nKey == kDown ? 1 : nKey == kCtrlUp ? -10 : nKey == kCtrlDown ? 10
                      : nKey == kPgUp ? -bigJump : bigJump;
    // For an area 400 high with a step of 10, a big jump is 400 / 10 - 5 = 35 steps.
    oArea->bump(steps);
  } else if (oArea && (nKey == kLeft || nKey == kRight || nKey == kCtrlLeft || nKey == kCtrlRight)) {
    oArea->push(nKey == kLeft ? -1 : nKey == kRight ? 1 : nKey == kCtrlLeft ? -10 : 10);
  } else if (nKey == kShiftUp || nKey == kShiftDown) {
    // Copies: up gives one more; the reference row moves up the page.
    const int delta = (nKey == kShiftUp ? 1 : -1) * (lDev ? -1 : 1);
    stepSpin(oSpinL, delta);
  } else if (nKey == kShiftLeft || nKey == kShiftRight) {
    // The column spinner is built in developer mode only.
    if (lDev) stepSpin(oSpinC, nKey == kShiftRight ? 1 : -1);
  } else if (IsLetter(nKey, 'P')) {
    if (cPrintWhat == "all" || cPrintWhat == "curr") printSeg(cPrintWhat);
    // A range that cannot be printed leaves the focus in its first field.
    if (cPrintWhat == "range" && !printRange() && oPget) oFocus = oPget->self();
  } else if (IsLetter(nKey, 'M')) {
    togmar();
  } else if (IsLetter(nKey, 'A') || IsLetter(nKey, 'U') || IsLetter(nKey, 'E')) {
    const rt::Value& radio = IsLetter(nKey, 'A') ? aLocals.allPages
                             : IsLetter(nKey, 'U') ? aLocals.currentPage : aLocals.range;
    // Selecting the radio button runs its own selection action.
    if (auto box = radio.as<rt::gui::ToggleButton>()) {
      box->setData(rt::Value(true));
      // The selection handler sets cPrintWhat, so this call has to come before the test for
      // "range" on the next line.
      box->selected(rt::Value(true));
      if (cPrintWhat == "range" && oPget) oFocus = oPget->self();
    }
  } else if (IsLetter(nKey, 'S')) {
    if (auto box = aLocals.stayOnTop.as<rt::gui::ToggleButton>()) {
      // A key press carries no new state, so it is taken as the opposite of what the box shows.
      const bool on = !box->editBuffer().logicalOr(false);
      box->setData(rt::Value(on));
      box->selected(rt::Value(on));
    }
  }
  // Skipped on exit, when the window is about to be left.
  if (!oFocus.isNil() && !lExit) rt::SetAppFocus(oFocus);
}

// Empty fields read as 0 and so fail the first test. With five pages, 3 to 7 is out of range and 4
// to 2 fails the order test. A first page beyond the end needs no test of its own: it is either
// above last or last is itself out of range.
bool kpcPrv3::printRange() {
  const int pages = static_cast<int>(aSegments.size());
  const int first = static_cast<int>(rt::Val(oPget->editBuffer().textOr("")).value);
  const int last = static_cast<int>(rt::Val(oTget->editBuffer().textOr("")).value);
  std::vector<std::string> problem;
  if (first <= 0 || last <= 0) {
    problem = {"One or more Range values is empty"};
  } else if (last > pages) {
    problem = {"A page # is out of Range"};
  } else if (first > last) {
    problem = {"First page # must be", "less than second page #"};
  }
  if (!problem.empty()) {
    print::CurrentPrompts().note(problem, oPwinValue());
    return false;
  }
  printSeg("range", first, last);
  return true;
}

// Takes a page number counted from 1, or "next" or "prev" relative to nSeg. nSeg holds a segment
// handle, not a page number, so its position in aSegments is searched first. Targets outside 1 to
// the page count are ignored, so "next" on the last page does nothing. Other text redraws the
// current page.
void kpcPrv3::gotoPage(const rt::Value& x) {
  RT_PROC("kpcPrv3:gotoPage");
  const int pages = static_cast<int>(aSegments.size());
  int target = 0;
  if (x.isNumber()) {
    target = x.intOr(0);
  } else if (x.isText()) {
    const auto at = std::find(aSegments.begin(), aSegments.end(), nSeg);
    if (at == aSegments.end()) return;
    target = static_cast<int>(at - aSegments.begin()) + 1;
    if (x.text() == "next") target += 1;
    if (x.text() == "prev") target -= 1;
  }
  if (target <= 0 || target > pages) return;
  nSeg = aSegments[static_cast<size_t>(target) - 1];
  drawseg();
}

void kpcPrv3::togmar() {
  lShowMargin = !lShowMargin;
  if (oMargBtn) oMargBtn->setCaption(rt::Value(lShowMargin ? "Hide ~Margin" : "Show ~Margin"));
  nLineColor = lShowMargin ? 16777216 : 33554431;
  // The new line colour shows only once the page is drawn again.
  drawseg();
}

// Esc, Enter and Tab leave the spinner and return the focus to the key holder. After other keys
// the block applies the spinner's current value, and the focus is set back to the spinner because
// applying may redraw.
void kpcPrv3::spinkeys(int nKey, const rt::Value& bSpinBlock, const std::shared_ptr<kpcSpin>& oSpin) {
  if (nKey == kEsc || nKey == 13 || nKey == 9) {
    if (oKeySay) rt::SetAppFocus(oKeySay->self());
    return;
  }
  rt::Eval(bSpinBlock);
  rt::SetAppFocus(oSpin->self());
}

void kpcPrv3::dragpage(rt::gui::Point aPos) {
  if (!lDrag || !oArea) return;
  const double dx = aPos.x - aDragStart.x;
  const double dy = aPos.y - aDragStart.y;
  // Distances count from where the button went down, since aDragStart is not moved here. A dx of
  // 40 pushes by -4 and a dy of 20 bumps by 1.
  oArea->push(-1 * (dx / 10));
  oArea->bump(dy / 20);
}

