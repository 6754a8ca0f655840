#pragma once
// Pictures and icons in statics, alone or set in a 3-D box. Factories of the
// library's convention (factory.h), but picture, icon and border sizes are
// always pixels. A picture's or icon's top edge lies at the top of row nRow.

#include <memory>

#include "runtime/core/array.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

// A picture static, created. xResNum: a resource number (a "BMP" resource),
// {id, type} with type "BMP", "JPG", "GIF" or "PNG", or a bitmap object shown
// as it is. A loaded resource shows nTnsClr as transparent (empty: its
// background colour). nPxWd, nPxHt empty: the bitmap's own size.
rt::GuiStaticPtr kpBmap(double nRow, double nCol, const rt::Value& nPxWd, const rt::Value& nPxHt,
                        const rt::Value& oParent, const rt::Value& xResNum,
                        const rt::Value& lVisible = {}, const rt::Value& nTnsClr = {},
                        const rt::Value& lOvdPx = {});

// The picture inside a box nBord (4) pixels wider on each side; cType
// exactly "recessed" a recessed box, else raised. Returns {box, picture}.
rt::ArrayPtr kpBmap3d(double nRow, double nCol, const rt::Value& nPxWd, const rt::Value& nPxHt,
                      const rt::Value& oParent, const rt::Value& xResNum,
                      const rt::Value& cType = {}, const rt::Value& nBord = {},
                      const rt::Value& lVisible = {}, const rt::Value& nTnsClr = {},
                      const rt::Value& lOvdPx = {});

// An icon static showing icon resource nResNum, nIconWd x nIconHt (32 x 32), created.
rt::GuiStaticPtr kpIcon(double nRow, double nCol, const rt::Value& oParent, int nResNum,
                        const rt::Value& lVisible = {}, const rt::Value& nIconWd = {},
                        const rt::Value& nIconHt = {}, const rt::Value& lOvdPx = {});

// The icon inside a box nBord (2) pixels wider on each side; cType
// "raised" (default) or "recessed"; another word leaves the box's type the
// runtime's. Returns {box, icon}.
rt::ArrayPtr kpIcon3d(double nRow, double nCol, const rt::Value& oParent, int nResNum,
                      const rt::Value& cType = {}, const rt::Value& nBord = {},
                      const rt::Value& lVisible = {}, const rt::Value& nIconWd = {},
                      const rt::Value& nIconHt = {}, const rt::Value& lOvdPx = {});
