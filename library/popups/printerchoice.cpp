/*
 * Runs a modal box in which one printer is picked from a list, and hands back its name as the list
 * spells it. Enter and the OK button go through the same check against the list, which alone fills
 * the answer; Esc and Cancel just set the exit flag, so an empty answer turns into the single
 * blank at the end. The session has to exist before the controls, which are made on its drawing
 * area, and the event loop starts once field and buttons are there.
 */
#include "library/popups/printerchoice.h"

#include <chrono>
#include <thread>

#include "library/controls/comboboxfactory.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/popups/popupsession.h"
#include "library/popups/printerlists.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

std::string ListedPrinter(const rt::Value& aPrns, const std::string& typed) {
  const std::string wanted = rt::Upper(rt::AllTrim(typed));
  // A blank entry is refused before the loop, so it can't match a blank name in the list.
  if (wanted.empty() || !aPrns.isArray()) return "";
  // The first match wins when two names differ only in case or outer blanks: " hp laser" finds "HP
  // Laser".
  for (const rt::Value& name : aPrns.array()->items)
    if (name.isText() && rt::Upper(rt::AllTrim(name.text())) == wanted) return rt::AllTrim(name.text());
  return "";
}

}  // namespace popups

namespace {

using popups::PopupSession;
using rt::Value;
namespace key = rt::gui::key;

constexpr double kRows = 10, kCols = 44;
// In 1/100 s; times 10 it gives the 1250 ms of the pause.
constexpr int kNoPrinterHundredths = 125;

std::shared_ptr<kpcPshBtn> SideButton(const Value& area, double row, const char* caption, int group,
                                      std::function<void()> action) {
  return popups::PopupButton(area, row, 37, 6, caption, std::move(action), {group});
}

// Shifts given in pixels become grid units; NIL, zero and anything in another coordinate mode pass
// through unchanged.
Value GridAdjustment(const Value& v, double divisor) {
  if (!IsPixelMode(kpSetCoords().textOr("rc")) || !v.isNumber() || v.num() == 0) return v;
  return Value(v.num() / divisor);
}

}  // namespace

std::string kpPrnDlg(const Value& cMsg, const Value& nFocus, const Value& cDefPrn, const Value& aPrns,
                     const Value& cTitle, const Value& nRowAdj, const Value& nColAdj, const Value& aColor,
                     const Value& cCompName, const Value& cBord, const Value& oOwner) {
  RT_PROC("KPPRNDLG");
  const Value colours = aColor.isArray() ? aColor : kpSetColor();
  Value defaultPrinter = cDefPrn, printers = aPrns;
  kpcDlgPtr box = kpModal(kRows, kCols, cTitle.isNil() ? Value("  Printers") : cTitle,
                          GridAdjustment(nRowAdj, kRowPixels), GridAdjustment(nColAdj, kColumnPixels), Value(), oOwner,
                          true);
  box->titleBar = true;
  if (cBord == Value("recessed")) box->border = 7;
  // The handlers hold references to these variables. Declared ahead of the session, they outlive
  // it, so an early return takes the window down while they still exist.
  bool exit = false;
  std::string chosen;
  rt::GuiComboBoxPtr field;
  auto accept = [&] {
    chosen = popups::ListedPrinter(printers, field->editBuffer().textOr(""));
    if (!chosen.empty()) return void(exit = true);
    rt::SetAppFocus(field->self());
  };
  box->onKeyboard = popups::KeyHandler([&](int code, const Value&) {
    // The field is null until the combo box is made, so an Enter during the printer search must
    // not reach accept().
    if (code == key::kEnter && field) accept();
    if (code == key::kEsc) exit = true;
  });
  PopupSession session(box, colours.array()->get(2));
  if (!session.created()) return " ";
  const Value area = session.area();
  auto message = kpSay(2, 3, " ", area, 34, "L", rt::NewArray({colours.array()->get(1), colours.array()->get(2)}),
                       "11.Arial Bold", Value(), Value(), true);
  bool shown = false;
  // One missing value is enough to look up both, and kpGetPrn then overwrites the caller's other
  // one too.
  if (rt::Empty(defaultPrinter) || rt::Empty(printers)) {
    session.show();
    shown = true;
    message->setCaption(Value("Finding printers..."));
    if (!kpGetPrn(defaultPrinter, printers)) {
      message->setCaption(Value("No printers found!"));
      std::this_thread::sleep_for(std::chrono::milliseconds(kNoPrinterHundredths * 10));
      return " ";
    }
  }
  message->setCaption(cMsg.isNil() ? Value("Choose Printer:") : cMsg);
  field = kpComboBox(3, 3, printers, 50, area, 1, 31, Value(), false, cCompName.isNil() ? Value("10.MS Sans Serif") : cCompName,
                     Value(), Value(), Value(), true);
  field->setData(Value(rt::PadR(defaultPrinter.textOr(""), 45)));
  auto ok = SideButton(area, 6, "OK", 1, [&] { accept(); });
  SideButton(area, 8, "Cancel", 3, [&exit] { exit = true; });
  const Value focus = nFocus.isNil() || nFocus == Value(0) ? ok->self() : field->self();
  // After a search the box is already up, so only the focus has to move.
  if (shown) {
    rt::SetAppFocus(focus);
  } else {
    session.show(focus);
  }
  session.runUntil([&exit] { return exit; });
  session.end();
  return chosen.empty() ? " " : chosen;
}
