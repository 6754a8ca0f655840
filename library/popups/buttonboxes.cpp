/*
 * Runs boxes with two or three captioned buttons and returns the number of the one pressed. Both
 * public functions turn nSelect into a 0-based focus and pass their captions to RunCaptionBox,
 * which works out widths, columns and hot keys and hands the finished spec to
 * popups::RunButtonBox. That call blocks, and meanwhile a button's action writes its number into a
 * local variable here. Esc, the time-out or a box that could not be made leave that variable at 0.
 */
#include "library/popups/buttonboxes.h"

#include <algorithm>
#include <cstdlib>

#include "library/popups/boxlayout.h"
#include "library/util/numbers.h"
#include "runtime/core/callstack.h"

namespace popups {

double ButtonWidth(const std::vector<std::string>& captions) {
  double w = 0;
  for (const std::string& caption : captions) w = std::max(w, static_cast<double>(caption.size()));
  // A longest caption of 11 becomes 12, then 7.2 for two buttons or 8.4 for three. One of 9
  // becomes 10, which two buttons keep and three reduce to 7. A "~" in the caption counts as a
  // character.
  if (!kpIsEven(rt::Value(w))) w += 1;
  const bool three = captions.size() == 3;
  if (w > (three ? 9 : 10)) w *= three ? 0.7 : 0.6;
  return w;
}

HotCaption MarkHotKey(const std::string& caption) {
  const size_t tilde = caption.find('~');
  // "Save" becomes "~Save" with the letter S, and "E~xit" keeps its form with x. An empty caption
  // or a "~" at the very end gives letter 0, which no key matches.
  if (tilde == std::string::npos) return {"~" + caption, caption.empty() ? '\0' : caption[0]};
  return {caption, tilde + 1 < caption.size() ? caption[tilde + 1] : '\0'};
}

std::vector<int> HotKeyOrder(int buttons, int focused) {
  std::vector<int> order;
  for (int i = 0; i < buttons; ++i) order.push_back(i);
  // The sort is stable, so of two buttons equally far away the left one comes first: with three
  // buttons and the focus on 1 the order is 1, 0, 2.
  std::stable_sort(order.begin(), order.end(),
                   [focused](int a, int b) { return std::abs(a - focused) < std::abs(b - focused); });
  return order;
}

}  // namespace popups

namespace {

using rt::Value;

// The box of kpP2box and kpP3box: `captions` left to right, the focus on
// button `focus` (0-based); returns the button pressed (from 1), or 0.
int RunCaptionBox(const std::string& name, const Value& xTxt, const Value& cTxt2,
                  const std::vector<std::string>& captions, int focus, const Value& aColor, const Value& cCompName,
                  const Value& cBord, const Value& nRowAdj, const Value& nColAdj, const Value& oOwner,
                  const Value& nTimeout, const Value& nWdAdj, const Value& cJust, const Value& lOvdPx,
                  const Value& cTitle) {
  const double w = popups::ButtonWidth(captions);
  popups::BoxText shape;
  // Room for three buttons is reserved for two as well: a width of 8 gives a minimum of 40
  // columns, where three buttons and their gaps need 32.
  shape.minWidth = w * 3 + 16;
  const std::string replacement = "Invalid text sent to " + name + "()";
  popups::BoxSpec spec = popups::FamilySpec(
      {xTxt, cTxt2, aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, nTimeout, cTitle, cJust, lOvdPx}, shape,
      replacement.c_str());
  spec.titleInModal = true;
  spec.focus = focus;

  int result = 0;
  const int count = static_cast<int>(captions.size());
  // Centres the row, with gaps of 4. In 40 columns with a width of 8, two buttons start at 11 and
  // 23, three at 5, 17 and 29.
  const double first = (spec.layout.nCols - (count * w + (count - 1) * 4)) / 2 + 1;
  // The last button gets 3 whether there are two or three. The array has three entries, so more
  // captions would need more groups.
  const Value groups[] = {Value(1), Value(count == 3 ? 2 : 3), Value(3)};
  std::vector<int> letters;
  for (int i = 0; i < count; ++i) {
    popups::HotCaption marked = popups::MarkHotKey(captions[i]);
    // The cast keeps characters above 127 from turning negative, which KeyLetter would answer with
    // 0.
    letters.push_back(popups::KeyLetter(static_cast<unsigned char>(marked.letter)));
    spec.buttons.push_back({marked.caption, first + i * (w + 4), w, groups[i], [&result, i] { result = i + 1; }});
  }
  spec.hotKey = [letters, count](int focused, int code) {
    const int letter = popups::KeyLetter(code);
    if (letter == 0) return -1;
    // When captions share a letter, the focused button wins, then the nearest: with "Save" and
    // "Send" and the focus on "Send", S presses "Send".
    for (int i : popups::HotKeyOrder(count, focused))
      if (letters[i] == letter) return i;
    return -1;
  };
  popups::RunButtonBox(spec);
  return result;
}

}  // namespace

int kpP2box(const Value& xTxt, const Value& cTxt2, const Value& cCap1, const Value& cCap2, const Value& nSelect,
            const Value& aColor, const Value& cCompName, const Value& cBord, const Value& nRowAdj,
            const Value& nColAdj, const Value& oOwner, const Value& nTimeout, const Value& nWdAdj,
            const Value& cJust, const Value& lOvdPx, const Value& cTitle) {
  RT_PROC("KPP2BOX");
  const int focus = nSelect.isNil() || nSelect == Value(1) ? 0 : 1;
  return RunCaptionBox("kpP2box", xTxt, cTxt2, {cCap1.textOr(""), cCap2.textOr("")}, focus, aColor, cCompName,
                       cBord, nRowAdj, nColAdj, oOwner, nTimeout, nWdAdj, cJust, lOvdPx, cTitle);
}

int kpP3box(const Value& xTxt, const Value& cTxt2, const Value& cCap1, const Value& cCap2, const Value& cCap3,
            const Value& nSelect, const Value& aColor, const Value& cCompName, const Value& cBord,
            const Value& nRowAdj, const Value& nColAdj, const Value& oOwner, const Value& nTimeout,
            const Value& nWdAdj, const Value& cJust, const Value& lOvdPx, const Value& cTitle) {
  RT_PROC("KPP3BOX");
  // Converts the caller's count from 1 into an index from 0: 2 becomes 1, while 7 or a text falls
  // through to the third button.
  const int focus = nSelect.isNil() || nSelect == Value(1) ? 0 : nSelect == Value(2) ? 1 : 2;
  return RunCaptionBox("kpP3box", xTxt, cTxt2, {cCap1.textOr(""), cCap2.textOr(""), cCap3.textOr("")}, focus,
                       aColor, cCompName, cBord, nRowAdj, nColAdj, oOwner, nTimeout, nWdAdj, cJust, lOvdPx, cTitle);
}
