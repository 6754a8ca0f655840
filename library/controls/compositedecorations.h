#pragma once
// Decorations built from the simpler statics: vertical lines, frames of four
// lines with a caption across the top, a strip of two lines with a knob
// between them, and a label centred across its parent.

#include <memory>
#include <string>

#include "runtime/core/value.h"
#include "runtime/gui/controls/guistatic.h"

// A vertical line 2 pixels wide and nRowHt rows high; cType exactly "raised"
// a raised box, else recessed. Created and returned.
rt::GuiStaticPtr kpVLine(double nRow, double nCol, double nRowHt, const rt::Value& oParent = {},
                         const rt::Value& cType = {}, const rt::Value& lClipSib = {},
                         const rt::Value& lVisible = {}, const rt::Value& lOvdPx = {});

// A frame of four recessed lines over the grid rectangle; a non-empty
// cCaption sits centred across its top edge in Len x nAdj (0.65) columns.
// cCompName "7.MS Sans Serif"; aColor {16777216, -2}.
void kpPframe(double nRow, double nCol, double nRowHt, double nColWd, const rt::Value& oParent = {},
              const rt::Value& cCaption = {}, const rt::Value& nAdj = {},
              const rt::Value& cCompName = {}, const rt::Value& aColor = {},
              const rt::Value& lOvdPx = {});

// The base of a widget strip: its `quit` holds the parts {left line, knob,
// right line}, laid out again whenever the base is resized.
class kpcWidgetBase : public rt::GuiStatic {
 public:
  using GuiStatic::GuiStatic;

 protected:
  // The parts refer back to the base: they go with it.
  void released() override;
};

// A strip 9 pixels high and nColWd columns wide (more than 2.3) with two
// lines of kind cStyle ("raised") and a raised knob between them, on
// background nBgClr (-2). Returns the base.
std::shared_ptr<kpcWidgetBase> kpWidget(double nRow, double nCol, const rt::Value& oParent,
                                        double nColWd, const rt::Value& cStyle = {},
                                        const rt::Value& nBgClr = {}, const rt::Value& lOvdPx = {});
// Replaces the parts of widget base `o` for its new size aNew.
void widgresize(rt::gui::Size aNew, rt::GuiStatic& o, const rt::Value& cStyle);

// A one-row label of cText at row nRow, centred across the parent's width.
rt::GuiStaticPtr kpSayCenter(double nRow, const std::string& cText, const rt::Value& oParent,
                             const rt::Value& aColor = {}, const rt::Value& cCompName = {},
                             const rt::Value& lClipSib = {}, const rt::Value& lVisible = {},
                             const rt::Value& lOvdpx = {});
