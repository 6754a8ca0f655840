#pragma once
// kpPrnDlg: the choice of one installed printer in a small box: a bold
// message line, an entry field with the printers to drop down, "OK" and
// "Cancel". Only a listed printer is accepted, by every way out.

#include <string>

#include "runtime/core/value.h"

// Offers the printers aPrns (looked up, with the default printer, when
// aPrns or cDefPrn is empty: the box shows "Finding printers..." meanwhile,
// and "No printers found!" for 1.25 s before it gives up) under cMsg
// ("Choose Printer:"), the field starting with cDefPrn; the first focus on
// "OK" when nFocus is 0 (the default), else on the field. cTitle
// ("  Printers"), nRowAdj and nColAdj shifts, aColor (kpSetColor()),
// cCompName the field's font ("10.MS Sans Serif"), cBord, oOwner.
// Returns the chosen printer's name as listed, " " when cancelled or none
// was found. A typed name is taken only when it is a listed name (compared
// without regard to case, surrounding blanks ignored); otherwise the box
// stays open with the focus in the field.
std::string kpPrnDlg(const rt::Value& cMsg = {}, const rt::Value& nFocus = {}, const rt::Value& cDefPrn = {},
                     const rt::Value& aPrns = {}, const rt::Value& cTitle = {}, const rt::Value& nRowAdj = {},
                     const rt::Value& nColAdj = {}, const rt::Value& aColor = {}, const rt::Value& cCompName = {},
                     const rt::Value& cBord = {}, const rt::Value& oOwner = {});

namespace popups {

// The listed printer `typed` names (surrounding blanks ignored, any case),
// as the list spells it; empty when it names none.
std::string ListedPrinter(const rt::Value& aPrns, const std::string& typed);

}  // namespace popups
