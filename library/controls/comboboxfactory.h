#pragma once
// The combo box factory: a runtime combo box on the grid, filled from an array.

#include "runtime/core/value.h"
#include "runtime/gui/controls/guicombobox.h"

// The combo box's type number for a type word (any case, a prefix test):
// "SMP" simple, "DDL" drop-down list, anything else drop-down.
int ComboTypeCode(const rt::Value& cType);

// A combo box at (nRow, nCol) holding the items of aArray, created. nRowHt
// empty: Len(aArray) x 0.73 + 2 rows; nColWd empty: kpCalcWd(nBuf) columns.
// lTabStop and lAutoTab true, font kpSetFont(), cType "ddn", aColor {NIL, NIL}.
rt::GuiComboBoxPtr kpComboBox(double nRow, double nCol, const rt::Value& aArray, int nBuf,
                              const rt::Value& oParent = {}, const rt::Value& nRowHt = {},
                              const rt::Value& nColWd = {}, const rt::Value& lTabStop = {},
                              const rt::Value& lAutoTab = {}, const rt::Value& cCompName = {},
                              const rt::Value& lVisible = {}, const rt::Value& cType = {},
                              const rt::Value& aColor = {}, const rt::Value& lOvdPx = {});
