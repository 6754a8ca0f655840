// The preview's key handler and what its keys do: close, continue, run or
// quit, zoom, page, scroll, copies and reference spinners, print, margin,
// print choice and stay-on-top.
#include <cmath>

#include "library/controls/textstatics.h"
#include "library/print/kpcprv3.h"
#include "library/util/prompts.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/numtext.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guicheckbox.h"

namespace {

constexpr int kEsc = 27;
constexpr int kPgUp = 65569, kPgDn = 65570;
constexpr int kLeft = 65573, kUp = 65574, kRight = 65575, kDown = 65576;
constexpr int kCtrlLeft = 589861, kCtrlUp = 589862, kCtrlRight = 589863, kCtrlDown = 589864;
constexpr int kShiftLeft = 196645, kShiftUp = 196646, kShiftRight = 196647, kShiftDown = 196648;
constexpr int kCtrlComma = 590012, kCtrlPeriod = 590014;
constexpr int kAlt = 327680;

// The letter's upper and lower case and Alt with it.
bool IsLetter(int key, char letter) {
  return key == letter || key == letter + 32 || key == kAlt + letter;
}

// Steps `spin` by one toward `delta`; true when the value changed.
bool Step(const std::shared_ptr<kpcSpin>& spin, int delta) {
  if (!spin) return false;
  const int value = spin->editBuffer().intOr(0);
  const int next = value + delta;
  if (next < spin->nMin || next > spin->nMax) return false;
  spin->setData(rt::Value(next));
  return true;
}

}  // namespace

void kpcPrv3::pWinKeys(int nKey) {
  RT_PROC("kpcPrv3:pWinKeys");
  rt::Value oFocus = oKeySay ? oKeySay->self() : rt::Value();
  const bool pageMode = isPageMode();
  // Big jumps: the area's height in steps less five, at least one step.
  const int bigJump = oArea ? std::max(1, static_cast<int>(oArea->currentSize().h / oArea->nYincr) - 5) : 1;
  auto stepSpin = [](const std::shared_ptr<kpcSpin>& spin, int delta) {
    if (Step(spin, delta)) rt::Eval(spin->onChanged);
  };
  if (nKey == kEsc) {
    nRetval = 0;
    lExit = true;
  } else if (IsLetter(nKey, 'C')) {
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
    if (aSegments.size() > 1) {
      const int page = askPage ? askPage(static_cast<int>(aSegments.size())) : 0;
      if (page > 0) gotoPage(rt::Value(page));
    }
  } else if (oArea && (nKey == kUp || nKey == kDown || nKey == kCtrlUp || nKey == kCtrlDown || nKey == kPgUp ||
                       nKey == kPgDn)) {
    const int steps = nKey == kUp ? -1 : nKey == kDown ? 1 : nKey == kCtrlUp ? -10 : nKey == kCtrlDown ? 10
                      : nKey == kPgUp ? -bigJump : bigJump;
    oArea->bump(steps);
  } else if (oArea && (nKey == kLeft || nKey == kRight || nKey == kCtrlLeft || nKey == kCtrlRight)) {
    oArea->push(nKey == kLeft ? -1 : nKey == kRight ? 1 : nKey == kCtrlLeft ? -10 : 10);
  } else if (nKey == kShiftUp || nKey == kShiftDown) {
    // Copies: up gives one more; the reference row moves up the page.
    const int delta = (nKey == kShiftUp ? 1 : -1) * (lDev ? -1 : 1);
    stepSpin(oSpinL, delta);
  } else if (nKey == kShiftLeft || nKey == kShiftRight) {
    if (lDev) stepSpin(oSpinC, nKey == kShiftRight ? 1 : -1);
  } else if (IsLetter(nKey, 'P')) {
    if (cPrintWhat == "all" || cPrintWhat == "curr") printSeg(cPrintWhat);
    if (cPrintWhat == "range") {
      printRange();
      if (!lPrinted && oPget) oFocus = oPget->self();
    }
  } else if (IsLetter(nKey, 'M')) {
    togmar();
  } else if (IsLetter(nKey, 'A') || IsLetter(nKey, 'U') || IsLetter(nKey, 'E')) {
    const rt::Value& radio = IsLetter(nKey, 'A') ? aLocals.allPages
                             : IsLetter(nKey, 'U') ? aLocals.currentPage : aLocals.range;
    // Selecting the radio button runs its own selection action.
    if (auto box = radio.as<rt::gui::ToggleButton>()) {
      box->setData(rt::Value(true));
      box->selected(rt::Value(true));
      oFocus = cPrintWhat == "range" && oPget ? oPget->self() : radio;
    }
  } else if (IsLetter(nKey, 'S')) {
    if (auto box = aLocals.stayOnTop.as<rt::gui::ToggleButton>()) {
      const bool on = !box->editBuffer().logicalOr(false);
      box->setData(rt::Value(on));
      box->selected(rt::Value(on));
    }
  }
  if (!oFocus.isNil() && !lExit) rt::SetAppFocus(oFocus);
}

void kpcPrv3::printRange() {
  const int pages = static_cast<int>(aSegments.size());
  const int first = static_cast<int>(rt::Val(oPget->editBuffer().textOr("")).value);
  const int last = static_cast<int>(rt::Val(oTget->editBuffer().textOr("")).value);
  lPrinted = false;
  if (first <= 0 || last <= 0) {
    util::Notify({"One or more Range values is empty"});
  } else if (last > pages) {
    util::Notify({"A page # is out of Range"});
  } else if (first > last) {
    util::Notify({"First page # must be", "less than second page #"});
  } else {
    printSeg("range", first, last);
    lPrinted = true;
  }
}

void kpcPrv3::gotoPage(const rt::Value& x) {
  RT_PROC("kpcPrv3:gotoPage");
  lIsNewPage = false;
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
  lIsNewPage = true;
  nSeg = aSegments[static_cast<size_t>(target) - 1];
  drawseg();
}

void kpcPrv3::togmar() {
  lShowMargin = !lShowMargin;
  if (oMargBtn) oMargBtn->setCaption(rt::Value(lShowMargin ? "Hide ~Margin" : "Show ~Margin"));
  nLineColor = lShowMargin ? 16777216 : 33554431;
  drawseg();
}

void kpcPrv3::spinkeys(int nKey, const rt::Value& bSpinBlock, const std::shared_ptr<kpcSpin>& oSpin) {
  if (nKey == kEsc || nKey == 13 || nKey == 9) {
    if (oKeySay) rt::SetAppFocus(oKeySay->self());
    return;
  }
  oSpin->defaultKey(nKey);
  rt::Eval(bSpinBlock);
  rt::SetAppFocus(oSpin->self());
}

void kpcPrv3::dragpage(rt::gui::Point aPos) {
  if (!lDrag || !oArea) return;
  const double dx = aPos.x - aDragStart.x;
  const double dy = aPos.y - aDragStart.y;
  oArea->push(-1 * (dx / 10));
  oArea->bump(dy / 20);
}

int AskPageNumber(const kpcDlgPtr& oOwner, int nLen) {
  auto box = kpModal(rt::Value(3), rt::Value(24), rt::Value(" "), {}, {}, {}, oOwner ? rt::Value(oOwner) : rt::Value());
  box->create();
  kpSay(1, 2, "Go To Page:", rt::Value(box->drawingArea), {}, rt::Value("L"), {}, rt::Value("9.Arial"));
  const PixelRect r = Placement(rt::Value(box->drawingArea), rt::Value(true)).rect(1, 14, 1, 6);
  auto field = std::make_shared<rt::GuiSle>(rt::Value(box->drawingArea), rt::Value(), r.pos(), r.size());
  field->bufferLength = 4;
  field->setFontCompoundName("9.Arial");
  field->create();
  field->setData(rt::Value("1"));
  int answer = -1;
  // Enter takes a page within the document; Esc cancels.
  field->onKeyboard = rt::NewBlock([&](rt::ValueList& a) {
    const int key = rt::gui::WholeKey(a[0]);
    if (key == kEsc) answer = 0;
    if (key == 13) {
      const int page = static_cast<int>(rt::Val(field->editBuffer().textOr("")).value);
      if (page >= 0 && page <= nLen) answer = page;
    }
    if (key != kEsc && key != 13) field->defaultKey(key);
    return rt::Value();
  });
  box->onClose = rt::NewBlock([&](rt::ValueList&) {
    answer = 0;
    return rt::Value();
  });
  box->setModalState(2);
  box->show();
  const rt::Value lastFocus = rt::SetAppFocus(field->self());
  rt::DispatchEventsUntil([&](int) { return answer >= 0; });
  box->setModalState(1);
  box->destroy();
  if (!lastFocus.isNil()) rt::SetAppFocus(lastFocus);
  return answer;
}
