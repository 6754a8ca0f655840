#pragma once
// kpYesNo: a question with "~Yes" and "~No"; Y and N answer from either
// button, Esc and the time-out answer No. NIL arguments take the defaults
// named; see boxlayout.h for the layout.

#include "runtime/core/value.h"

// Asks xTxt (a text or an array of lines; any other value shows "?" white
// on red) with the focus on Yes when nSelect is 1 (the default), else on
// No; icon 12 with lIcon (false); colours aColor (kpSetColor()), font
// cCompName ("11.Arial"), border cBord, shifts nRowAdj/nColAdj, title
// cTitle (" "), nWdAdj columns wider, owner oOwner, justification cJust
// ("c"), closing as No after nTimeout seconds (none). True only for Yes.
bool kpYesNo(const rt::Value& xTxt, const rt::Value& nSelect = {}, const rt::Value& lIcon = {},
             const rt::Value& aColor = {}, const rt::Value& cCompName = {}, const rt::Value& cBord = {},
             const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {}, const rt::Value& cTitle = {},
             const rt::Value& nWdAdj = {}, const rt::Value& oOwner = {}, const rt::Value& cJust = {},
             const rt::Value& lOvdPx = {}, const rt::Value& nTimeout = {});
