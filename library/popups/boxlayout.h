#pragma once
// The message-box family's layout (kpMsg, kpQmsg, kpYesNo, kpP2box,
// kpP3box): the box sized from its text in rows and columns of the grid,
// the text lines one a row above a row of buttons, and the box run in the
// calling thread until a button, Esc or the time-out ends it.

#include <functional>
#include <string>
#include <vector>

#include "runtime/core/value.h"

namespace popups {

// What a box of the family is asked to show.
struct BoxText {
  rt::Value xTxt;         // a text (one line) or an array of texts
  rt::Value cTxt2;        // second line under a one-line text; NIL for boxes without one
  double minWidth = 26;   // columns
  double arrayRows = 4;   // rows added to the lines of an array text
  double K = 3;           // the last line stands K rows above the bottom
  bool icon = false;      // a system icon adds a row above the text
  double nWdAdj = 0;      // columns added to the width
};

// Where everything of a box goes, in rows and columns.
struct BoxLayout {
  double nRows = 0, nCols = 0;
  std::vector<std::string> lines;  // the lines shown, in order
  std::vector<double> lineRows;    // the row of each line
};

// Sizes a box: the width is Int(Max(longest line x 0.82, minWidth)) +
// nWdAdj, made even; the rows are the lines + arrayRows (one line: 1 +
// arrayRows), one more for a shown second line (not blank, one-line text
// only) and one more for the icon. Elements of an array that are no texts
// count 0 and show empty.
BoxLayout LayOutBox(const BoxText& text);

// A box's arguments as the caller gave them, in the library's pixel mode or not.
struct BoxPlacement {
  rt::Value nRowAdj, nColAdj, nWdAdj;
  rt::Value lOvdPx;
};
// nRowAdj / 20, nColAdj and nWdAdj / 10 when the library coordinate mode is a
// pixel mode and lOvdPx is not true; empty values stay as they are.
BoxPlacement GridAdjustments(const BoxPlacement& given);

// One button of a box's row.
struct BoxButton {
  std::string caption;
  double col = 0, width = 6;
  rt::Value group;               // NIL: the factory's
  std::function<void()> press;   // sets the box's result; the box then ends
};

// How a box of the family looks and behaves.
struct BoxSpec {
  BoxLayout layout;
  rt::Value title;        // NIL: kpModal's blank title
  bool titleInModal = false;  // the title goes to kpModal (kpP2box, kpP3box)
  rt::Value aColor;       // {foreground, background}
  rt::Value cCompName;    // font of the text lines
  rt::Value cBord;        // exactly "recessed": border style 7
  rt::Value cJust;        // justification of the lines
  rt::Value nIcon;        // system icon number; NIL or 0: none
  BoxPlacement place;     // adjustments in rows and columns
  rt::Value oOwner;
  std::vector<BoxButton> buttons;
  int focus = 0;          // index of the button that takes the focus
  // The buttons' own key handler: asked with the index of the button that
  // has the focus and the key (other than Enter, which presses that
  // button), it returns the index of the button the key presses, or -1;
  // keys no button takes go on to the box (Esc). Empty: no handler.
  std::function<int(int focused, int code)> hotKey;
  rt::Value nTimeout;     // seconds; only a number > 0 starts a timer
  bool focusBeforeBuild = false;  // the focus to hand back is the holder before the box is made
};

// The arguments every box of the family takes from its caller.
struct BoxArgs {
  rt::Value xTxt, cTxt2, aColor, cCompName, cBord, nRowAdj, nColAdj, nWdAdj, oOwner, nTimeout, cTitle, cJust, lOvdPx;
};
// The spec of a box of shape `shape` (its minimum width, rows, K and icon)
// for `args`: adjustments in rows and columns, the text measured and laid
// out. A text that is neither a text nor an array is shown as `replacement`
// in white on red when one is given, else as its own text form.
BoxSpec FamilySpec(const BoxArgs& args, BoxText shape, const char* replacement = nullptr);

// Builds the box, shows it and runs it until a button, Esc, closing the
// window or the time-out ends it; the timer is stopped and destroyed before
// the window.
void RunButtonBox(const BoxSpec& spec);

// Shows the box without buttons for n100 hundredths of a second, no events
// fetched meanwhile, then removes it and drops the keys and clicks given
// meanwhile (kpMtQ), as a helper's wait does. The program's end (a close
// that ends it included) removes it at once.
void ShowTimedBox(const BoxSpec& spec, double n100);

// The upper-case character of key `code` (codes 0 to 255), or 0.
int KeyLetter(int code);

}  // namespace popups
