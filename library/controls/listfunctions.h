#pragma once
// Small functions on lists: finding and sorting the items of a list box, and
// where a text breaks into lines in a multi-line edit.

#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guilistbox.h"

// The number of the first item exactly equal to cText; 0 when none.
int kpScanList(const rt::GuiListBox& oList, const std::string& cText);
// Sorts the items ascending, by their upper-case forms when lNonCase (false),
// and returns the list box.
rt::GuiListBox& kpSortList(rt::GuiListBox& oList, const rt::Value& lNonCase = {});
// The positions where the lines of cTxt start in a word-wrapping edit nCols
// columns wide in the font cCompname (the library's default when NIL).
rt::ArrayPtr kpMemoPos(const std::string& cTxt, double nCols, const rt::Value& cCompname = {});
