/*
 * Asks for one line of text in a modal box. Both public prompts merely pack their arguments for
 * one shared routine, where the masked flag makes the differences. That routine converts measures,
 * gathers the prompt lines, computes the layout, builds the window with its controls and runs the
 * event loop until the exit flag is set; a second flag tells an accepted answer from a cancelled
 * one. The unmasked OK button posts Enter to the field instead of accepting directly, so its valid
 * block runs first.
 */
#include "library/popups/textprompts.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "library/controls/factory.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/controls/xget.h"
#include "library/popups/boxlayout.h"
#include "library/popups/popupsession.h"
#include "library/util/prompts.h"
#include "library/util/textarrays.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

bool PromptCancelled(const std::string& answer) { return answer == " "; }

// One line of 15 characters, a 12-column field and buttons give max(18, 12.3), raised to 26
// columns, and 6.2 rows. The field starts at row 3.5, column 8; the buttons stand at row 5.5,
// columns 6 and 16. The 16 subtracted for okCol is two 6-column buttons with a gap of 4.
PromptLayout LayOutPrompt(int nTxRws, double nWd, double nGetWd, bool buttons) {
  PromptLayout layout;
  const double biggest = std::max(nGetWd + 6, nWd * 0.82);
  layout.nCols = std::trunc(std::max(biggest, 26.0));
  // Widths are kept even: 27.4 is cut to 27, then raised to 28.
  if (std::fmod(layout.nCols, 2) != 0) layout.nCols += 1;
  layout.nRows = 3.7 + nTxRws + (buttons ? 1.5 : 0);
  layout.fieldRow = 2.5 + nTxRws;
  layout.fieldWidth = nGetWd;
  layout.fieldCol = (layout.nCols - nGetWd) / 2 + 1;
  layout.buttonRow = layout.nRows - 0.7;
  layout.okCol = (layout.nCols - 16) / 2 + 1;
  layout.cancelCol = layout.okCol + 10;
  return layout;
}

}  // namespace popups

namespace {

using popups::PopupSession;
using rt::Value;
namespace key = rt::gui::key;

struct PromptArgs {
  std::string name;  // kpGetStr or kpPWbox, for the invalid-text line
  Value xTxt;
  int nChars = 0;
  Value cPict, cDefVal, aColor, cCompName, fieldFont, cBord, nRowAdj, nColAdj, nGetWd, lShowBttns, bValid, oOwner,
      cTitle;
  bool masked = false;
};

Value PixelsToGrid(const Value& v, double divisor) {
  return v.isNumber() && v.num() != 0 ? Value(v.num() / divisor) : v;
}

// The entry field: the default shown under the picture, never written back.
kpcXgetPtr MakeField(const PromptArgs& args, const popups::PromptLayout& layout, const Value& area,
                     const kpcDlgPtr& box, const std::string& start) {
  XgetArgs x;
  x.nRow = layout.fieldRow;
  x.nCol = layout.fieldCol;
  // The block owns a copy of the start text and ignores its arguments, so a value passed to it is
  // dropped.
  x.bDataLink = Value(rt::NewBlock([start](rt::ValueList&) { return Value(start); }));
  x.oParent = area;
  x.nChars = args.nChars;
  x.oDlg = Value(box);
  x.cPicture = args.cPict;
  x.bValid = args.bValid;
  x.cCompname = args.fieldFont;
  x.nColWd = Value(layout.fieldWidth);
  x.lOvdPx = Value(true);
  kpcXgetPtr field = kpXget(x);
  if (args.masked) {
    // The mask is set and configured before setData brings in the default, so the default is not
    // put in while the field is still readable.
    field->unreadable = true;
    field->configure();
  }
  field->setData();
  return field;
}

std::string RunPrompt(PromptArgs args) {
  const bool pixels = IsPixelMode(kpSetCoords().textOr("rc"));
  // Only a width given by the caller is converted from pixels; kpCalcWd's result is used as
  // columns in either mode.
  double nGetWd = rt::Empty(args.nGetWd) || !args.nGetWd.isNumber() ? kpCalcWd(args.nChars)
                  : pixels                                        ? args.nGetWd.num() / kColumnPixels
                                                                  : args.nGetWd.num();
  if (pixels) {
    args.nRowAdj = PixelsToGrid(args.nRowAdj, kRowPixels);
    args.nColAdj = PixelsToGrid(args.nColAdj, kColumnPixels);
  }
  Value colours = args.aColor.isArray() ? args.aColor : kpSetColor();
  std::vector<std::string> lines;
  if (args.xTxt.isArray()) {
    for (const Value& line : args.xTxt.array()->items) lines.push_back(line.textOr(""));
  } else {
    if (!args.xTxt.isText()) {
      // A wrong argument type still opens the box, with this line in place of the prompt.
      args.xTxt = "Invalid text sent to " + args.name + "()";
      colours = util::WhiteOnRed();
    }
    lines.push_back(args.xTxt.text());
  }
  const double nWd = args.xTxt.isArray() ? kpAmax(args.xTxt.array()) : static_cast<double>(lines[0].size());
  const bool buttons = args.lShowBttns.logicalOr(true);
  const popups::PromptLayout layout = popups::LayOutPrompt(static_cast<int>(lines.size()), nWd, nGetWd, buttons);
  // Always nChars long: for 5, "AB" becomes "AB" and three blanks, "ABCDEFG" becomes "ABCDE".
  const std::string start = rt::PadR(args.cDefVal.textOr(""), static_cast<size_t>(args.nChars)).substr(0, args.nChars);

  // `exit` ends the loop, `ok` says the answer counts; Esc and Cancel set only the first. Like
  // `field`, they precede the session because handlers refer to them.
  bool exit = false, ok = false;
  kpcXgetPtr field;
  // Gives an empty text while the field or its engine doesn't exist, so a key handled early finds
  // nothing to dereference.
  auto text = [&field] { return field && field->hasEngine() ? field->Get->buffer() : std::string(); };
  // Enter reaches the box once the field has passed its valid block.
  auto accept = [&] {
    // An all-blank entry is refused unless masked: with nChars 1 it would look just like the
    // cancelled answer.
    if (args.masked || !rt::Empty(Value(text()))) exit = ok = true;
  };
  kpcDlgPtr box = kpModal(layout.nRows, layout.nCols, args.cTitle, args.nRowAdj, args.nColAdj, Value(), args.oOwner,
                          true);
  box->titleBar = true;
  if (args.cBord == Value("recessed")) box->border = 7;
  box->onKeyboard = popups::KeyHandler([&](int code, const Value&) {
    if (code == key::kEnter) accept();
    if (code == key::kEsc) exit = true;
  });
  PopupSession session(box, colours.array()->get(2));
  if (!session.created()) return " ";
  const Value area = session.area();
  const Value font = args.cCompName.isNil() ? Value("11.Arial") : args.cCompName;
  // Lines begin at row 2; two of them take rows 2 and 3, and the field follows at 4.5.
  for (size_t i = 0; i < lines.size(); ++i)
    kpSay(static_cast<double>(i) + 2, 1, lines[i], area, layout.nCols, "c", colours, font, Value(), Value(), true);
  field = MakeField(args, layout, area, box, start);
  if (buttons) {
    popups::PopupButton(area, layout.buttonRow, layout.okCol, 6, "OK", [&] {
      // This test comes before the masked one, so the OK button sends an empty password back to
      // the field, although Enter accepts it.
      if (rt::Empty(Value(text()))) return void(rt::SetAppFocus(field->self()));
      if (args.masked) return accept();
      field->post(rt::gui::event::kKeyboard, key::kEnter);  // validated by the field, then Enter to the box
    }, {1});
    popups::PopupButton(area, layout.buttonRow, layout.cancelCol, 6, "Cancel", [&exit] { exit = true; }, {3});
  }
  session.show(field->self());
  session.runUntil([&exit] { return exit; });
  // Taken from the live edit buffer, so it has to be read before end() destroys the window.
  std::string answer = ok ? text() : " ";
  session.end();
  // The cancelled blank must leave untouched: trimming would make it "", an accepted empty
  // password, and padding would make it nChars blanks.
  if (!ok) return answer;
  return args.masked ? rt::Trim(answer) : rt::PadR(answer, static_cast<size_t>(args.nChars));
}

}  // namespace

std::string kpGetStr(const Value& xTxt, int nChars, const Value& cPict, const Value& cDefVal, const Value& aColor,
                     const Value& cCompName, const Value& cBord, const Value& nRowAdj, const Value& nColAdj,
                     const Value& nGetWd, const Value& lShowBttns, const Value& bValid, const Value& oOwner,
                     const Value& cTitle) {
  RT_PROC("KPGETSTR");
  // Filled by position, so the order must follow PromptArgs; cCompName is given twice, for the
  // lines and for the field.
  PromptArgs args{"kpGetStr", xTxt, nChars, cPict, cDefVal, aColor, cCompName, cCompName, cBord, nRowAdj, nColAdj,
                  nGetWd, lShowBttns, bValid, oOwner, cTitle};
  return RunPrompt(args);
}

std::string kpPWbox(const Value& xTxt, int nChars, const Value& cPict, const Value& cDefVal, const Value& lShowBttns,
                    const Value& aColor, const Value& cCompName, const Value& cBord, const Value& nRowAdj,
                    const Value& nColAdj, const Value& nGetWd, const Value& oOwner) {
  RT_PROC("KPPWBOX");
  // The field's font is NIL here, so cCompName changes the prompt lines only.
  PromptArgs args{"kpPWbox", xTxt, nChars, cPict, cDefVal, aColor, cCompName, Value(), cBord, nRowAdj, nColAdj,
                  nGetWd, lShowBttns, Value(), oOwner, Value()};
  args.masked = true;
  return RunPrompt(args);
}
