#pragma once
// kpP2box and kpP3box: a message with two or three buttons whose captions
// the caller gives, each with a hot-key letter ("~" marks it; without one
// the first character). They return the number of the button pressed, 0
// for Esc or the time-out. NIL arguments take the defaults named; see
// boxlayout.h for the layout.

#include <string>
#include <vector>

#include "runtime/core/value.h"

// xTxt: a text or an array of lines (any other value shows "Invalid text
// sent to kpP2box()" white on red); cTxt2 a second line under a one-line
// text; the focus on button 1 when nSelect is 1 (the default), else on
// button 2; colours aColor (kpSetColor()), font cCompName ("11.Arial"),
// border cBord, shifts nRowAdj/nColAdj, owner oOwner, time-out nTimeout
// seconds (none), nWdAdj columns wider, justification cJust ("c"), title cTitle.
int kpP2box(const rt::Value& xTxt, const rt::Value& cTxt2, const rt::Value& cCap1, const rt::Value& cCap2,
            const rt::Value& nSelect = {}, const rt::Value& aColor = {}, const rt::Value& cCompName = {},
            const rt::Value& cBord = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
            const rt::Value& oOwner = {}, const rt::Value& nTimeout = {}, const rt::Value& nWdAdj = {},
            const rt::Value& cJust = {}, const rt::Value& lOvdPx = {}, const rt::Value& cTitle = {});

// The same with three buttons; the focus on button 1, 2 (nSelect 1, 2) or 3 (any other).
int kpP3box(const rt::Value& xTxt, const rt::Value& cTxt2, const rt::Value& cCap1, const rt::Value& cCap2,
            const rt::Value& cCap3, const rt::Value& nSelect = {}, const rt::Value& aColor = {},
            const rt::Value& cCompName = {}, const rt::Value& cBord = {}, const rt::Value& nRowAdj = {},
            const rt::Value& nColAdj = {}, const rt::Value& oOwner = {}, const rt::Value& nTimeout = {},
            const rt::Value& nWdAdj = {}, const rt::Value& cJust = {}, const rt::Value& lOvdPx = {},
            const rt::Value& cTitle = {});

namespace popups {

// The button width of captions as given: the longest length made even,
// then x 0.6 above 10 (two buttons) or x 0.7 above 9 (three).
double ButtonWidth(const std::vector<std::string>& captions);
// The hot-key letter of a caption (after its first "~", else its first
// character), and the caption with "~" put in front when it had none.
struct HotCaption {
  std::string caption;
  char letter = 0;
};
HotCaption MarkHotKey(const std::string& caption);
// The order the buttons' letters are compared in while button `focused`
// (0-based) has the focus: that button first, then the others nearest first.
std::vector<int> HotKeyOrder(int buttons, int focused);

}  // namespace popups
