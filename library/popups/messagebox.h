#pragma once
// The message box kpMsg (text, optional icon, "OK", optional time-out) and
// the timed note kpQmsg (the same box without a button, shown for a fixed
// time). NIL arguments take the defaults named; see boxlayout.h for the
// layout both share.

#include "runtime/core/value.h"

// Shows xTxt (a text, or an array of lines) with cTxt2 under a one-line
// text (" "), system icon nIcon (none), colours aColor (kpSetColor()), font
// cCompName ("11.Arial"), border cBord ("raised"), shifted nRowAdj rows and
// nColAdj columns, nWdAdj columns wider (0), owned by oOwner, closing
// itself after nTimeout seconds (none), title cTitle (" "), lines
// justified by cJust ("c"). Returns true however it was closed.
bool kpMsg(const rt::Value& xTxt, const rt::Value& cTxt2 = {}, const rt::Value& nIcon = {},
           const rt::Value& aColor = {}, const rt::Value& cCompName = {}, const rt::Value& cBord = {},
           const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {}, const rt::Value& nWdAdj = {},
           const rt::Value& oOwner = {}, const rt::Value& nTimeout = {}, const rt::Value& cTitle = {},
           const rt::Value& cJust = {}, const rt::Value& lOvdPx = {});

// Shows the box for n100 hundredths of a second (100), no events handled
// meanwhile, then removes it; the keys and clicks given meanwhile are
// dropped. Note the order: n100 third, cTitle last.
void kpQmsg(const rt::Value& xTxt, const rt::Value& cTxt2 = {}, const rt::Value& n100 = {},
            const rt::Value& nIcon = {}, const rt::Value& aColor = {}, const rt::Value& cCompName = {},
            const rt::Value& cBord = {}, const rt::Value& nRowAdj = {}, const rt::Value& nColAdj = {},
            const rt::Value& nWdAdj = {}, const rt::Value& oOwner = {}, const rt::Value& cJust = {},
            const rt::Value& lOvdPx = {}, const rt::Value& cTitle = {});
