#pragma once
// The plain entry field factories: a runtime single-line edit on the grid,
// sized from its buffer length, configured but not realised (the caller
// creates it).

#include "runtime/core/value.h"
#include "runtime/gui/controls/guisle.h"

// A single-line edit at (nRow, nCol) for nBuf characters, not created.
// nColWd empty (NIL or 0): kpCalcWd(nBuf) columns; nRowHt empty: one row
// (both x 10 and x 20 pixels in pixel mode). lEdit and lTabStop true,
// lAutoTab false, font kpSetFont(), visible, siblings clipped, black on white.
rt::GuiSlePtr kpSle(double nRow, double nCol, int nBuf, const rt::Value& oParent = {},
                    const rt::Value& nColWd = {}, const rt::Value& lEdit = {}, const rt::Value& lTabStop = {},
                    const rt::Value& lAutoTab = {}, const rt::Value& cCompname = {},
                    const rt::Value& lVisible = {}, const rt::Value& lClipSib = {}, const rt::Value& nRowHt = {},
                    const rt::Value& aColor = {}, const rt::Value& lOvdPx = {});

// kpSle under its second name: the same arguments, the same field.
rt::GuiSlePtr kpGet(double nRow, double nCol, int nBuf, const rt::Value& oParent = {},
                    const rt::Value& nColWd = {}, const rt::Value& lEdit = {}, const rt::Value& lTabStop = {},
                    const rt::Value& lAutoTab = {}, const rt::Value& cCompname = {},
                    const rt::Value& lVisible = {}, const rt::Value& lClipSib = {}, const rt::Value& nRowHt = {},
                    const rt::Value& aColor = {}, const rt::Value& lOvdPx = {});
