/*
 * Shows lines of text in a modal box and waits until a key or the button closes it. kpHotbox sizes
 * the box from the number of lines and the longest line, opens it through a PopupSession and runs
 * the session until the close. Keys reach HotboxKey through one handler shared by the box and its
 * button, and a click on the button takes the same route as Esc.
 */
#include "library/popups/hotkeybox.h"

#include <cmath>
#include <memory>

#include "library/controls/eventwaits.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/pushbuttons.h"
#include "library/controls/textstatics.h"
#include "library/popups/popupsession.h"
#include "library/util/textarrays.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

// The extra height shrinks as lines are added, yet the total keeps growing: 2 lines give 4 rows, 3
// give 4.5, 8 give 8.7, 10 give 10.4 and 11 give 11.
double HotboxRows(int lines) {
  if (lines <= 2) return lines + 2;
  if (lines <= 4) return lines + 1.5;
  if (lines <= 7) return lines + 1;
  if (lines == 8) return lines + 0.7;
  if (lines == 9) return lines + 0.6;
  if (lines == 10) return lines + 0.4;
  return lines;
}

}  // namespace popups

namespace {

using rt::Value;
namespace key = rt::gui::key;

// hbKeys: Esc and Enter close; the first hot-key pair for the key closes
// and then runs its block.
void HotboxKey(int code, const Value& key, const Value& aHotkeys, const Value& box) {
  if (code == key::kEsc || code == key::kEnter) {
    kpMtQ();
    popups::PostClose(box);
    return;
  }
  if (!aHotkeys.isArray()) return;
  for (const Value& pair : aHotkeys.array()->items) {
    if (!pair.isArray() || !(pair.array()->get(1).isNumber() && key.isNumber() &&
                             pair.array()->get(1).num() == key.num()))
      continue;
    popups::PostClose(box);
    rt::Eval(pair.array()->get(2));
    return;
  }
}

// kpHotbox passes true as kpModal's last argument, so the offsets must already be in rows and
// columns; NIL and 0 pass through unchanged.
Value Grid(const Value& v, double divisor, bool pixels) {
  return pixels && v.isNumber() && v.num() != 0 ? Value(v.num() / divisor) : v;
}

}  // namespace

bool kpHotbox(const Value& aText, const Value& aHotkeys, const Value& cTitle, const Value& nRowAdj,
              const Value& nColAdj, const Value& aColors, const Value& cCompname, const Value& nRowHt,
              const Value& oOwner, const Value& lOvdPx) {
  RT_PROC("KPHOTBOX");
  const bool pixels = !lOvdPx.logicalOr(false) && IsPixelMode(kpSetCoords().textOr("rc"));
  const Value colours = aColors.isArray() ? aColors : kpSetColor();
  const rt::ArrayPtr lines = aText.isArray() ? aText.array() : rt::NewArray();
  const int n = static_cast<int>(lines->size());
  const double longest = kpAmax(lines) * 0.85;
  // A longest line of 40 gives 34 columns of text in a box of 38, and the button, 7 wide, then
  // starts at column 16.5.
  const double cols = longest + 4;
  const double rows = rt::Empty(nRowHt) ? popups::HotboxRows(n) : nRowHt.numOr(0);

  kpcDlgPtr box = kpModal(rows, cols, cTitle, Grid(nRowAdj, kRowPixels, pixels), Grid(nColAdj, kColumnPixels, pixels),
                          Value(), oOwner, true);
  // The handler is stored in the box itself, so a shared pointer inside it would keep the box
  // alive for good.
  std::weak_ptr<kpcDlg> weakBox = box;
  auto handler = popups::KeyHandler([aHotkeys, weakBox](int code, const Value& key) {
    if (auto b = weakBox.lock()) HotboxKey(code, key, aHotkeys, b->self());
  });
  box->onKeyboard = handler;
  popups::PopupSession session(box, colours.array()->get(2));
  if (!session.created()) return true;
  box->drawingArea->setPresParam(rt::gui::pp::kForeground, colours.array()->get(1));
  std::string text;
  for (const Value& line : lines->items) text += line.textOr("") + "\r";
  // Beyond 5 lines the text gets nine tenths of a row per line, cut to a whole number: 6 lines
  // give 5 rows, 10 give 9.
  const double textRows = n > 5 ? std::trunc(n * 0.9) : n;
  kpMSay(1.5, 3, textRows, longest, text, session.area(), "l", colours,
         cCompname.isNil() ? Value("12.Tessel Crt") : cCompname, Value(), Value(), true);
  auto button = popups::PopupButton(session.area(), rows - 0.5, (cols - 7) / 2 + 1, 7, "Esc=Close", [weakBox] {
    if (auto b = weakBox.lock()) HotboxKey(key::kEsc, Value(key::kEsc), Value(), b->self());
  });
  button->onKeyboard = handler;
  session.show(button->self());
  session.runUntilClose();
  session.end();
  return true;
}
