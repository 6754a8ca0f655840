#pragma once
// kpGetStr and kpPWbox: one line of text asked in a small box (prompt lines,
// an entry field, "OK" and "Cancel"); kpPWbox masks what is typed.
//
// Cancelling (Esc, "Cancel") returns exactly one blank " "; an answer given
// with OK is never exactly one blank (kpGetStr refuses an all-blank entry,
// kpPWbox drops trailing blanks), so PromptCancelled tells the two apart.
// Callers that only test for emptiness treat both as no answer.

#include "runtime/core/value.h"

// Asks for nChars characters under xTxt (a text, or an array of lines; any
// other value shows "Invalid text sent to kpGetStr()" white on red), the
// field (a kpXget) starting with cDefVal padded or cut to nChars under the
// picture cPict (none), aColor (kpSetColor()), cCompName font of the lines ("11.Arial") and of the
// field (kpSetFont() when NIL), cBord ("recessed": border 7), nRowAdj and
// nColAdj shifts, nGetWd field width in columns (kpCalcWd(nChars)),
// lShowBttns (true), bValid run by the field before OK, oOwner,
// cTitle. Returns the field's nChars characters (trailing blanks kept) after
// OK, " " when cancelled.
std::string kpGetStr(const rt::Value& xTxt, int nChars, const rt::Value& cPict = {}, const rt::Value& cDefVal = {},
                     const rt::Value& aColor = {}, const rt::Value& cCompName = {}, const rt::Value& cBord = {},
                     const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {}, const rt::Value& nGetWd = {},
                     const rt::Value& lShowBttns = {}, const rt::Value& bValid = {}, const rt::Value& oOwner = {},
                     const rt::Value& cTitle = {});

// The same box with a masked field, no valid block and a blank title;
// Enter gives OK even with nothing typed. Returns the typed text without
// trailing blanks ("" when nothing was typed), " " when cancelled.
std::string kpPWbox(const rt::Value& xTxt, int nChars, const rt::Value& cPict = {}, const rt::Value& cDefVal = {},
                    const rt::Value& lShowBttns = {}, const rt::Value& aColor = {}, const rt::Value& cCompName = {},
                    const rt::Value& cBord = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
                    const rt::Value& nGetWd = {}, const rt::Value& oOwner = {});

namespace popups {

// True for the answer of a cancelled prompt: exactly one blank.
bool PromptCancelled(const std::string& answer);

// Where the parts of a prompt box go, in rows and columns.
struct PromptLayout {
  double nRows = 0, nCols = 0;
  double fieldRow = 0, fieldCol = 0, fieldWidth = 0;
  double buttonRow = 0, okCol = 0, cancelCol = 0;
};
// The layout for nTxRws prompt lines nWd characters at the longest, a field
// nGetWd columns wide, with or without buttons.
PromptLayout LayOutPrompt(int nTxRws, double nWd, double nGetWd, bool buttons);

}  // namespace popups
