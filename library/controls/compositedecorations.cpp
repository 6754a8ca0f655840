/*
 * Assembles lines, frames, strips and centred labels out of simpler statics. The composite
 * functions first turn the caller's position into rows and columns, then pass kOnGrid to the parts
 * so that it is not converted a second time. The widget strip is the one with lasting state: its
 * base keeps the parts in quit, and widgresize replaces them on the first layout and on each
 * resize.
 */
#include "library/controls/compositedecorations.h"

#include "library/controls/decorationstatics.h"
#include "library/controls/factory.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/textstatics.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"

namespace {

const rt::Value kOnGrid = true;  // the parts' positions are rows and columns already
constexpr double kWidgetRows = 0.45;

}  // namespace

rt::GuiStaticPtr kpVLine(double nRow, double nCol, double nRowHt, const rt::Value& oParent,
                         const rt::Value& cType, const rt::Value& lClipSib,
                         const rt::Value& lVisible, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  PixelRect rect = place.rect(nRow, nCol, nRowHt, place.pixelMode() ? 2 : 0.2);
  // Replaces the converted width, so the line is equally thick in both coordinate modes.
  rect.width = 2;
  auto line = MakeControl<rt::GuiStatic>(place, rect, {}, lVisible);
  // The comparison is case-sensitive: "Raised" gives a recessed line.
  const bool raised = cType.isText() && cType.text() == "raised";
  line->type = raised ? rt::GuiStatic::kRaisedBox : rt::GuiStatic::kRecessedBox;
  line->clipSiblings = lClipSib.logicalOr(true);
  line->create();
  return line;
}

void kpPframe(double nRow, double nCol, double nRowHt, double nColWd, const rt::Value& oParent,
              const rt::Value& cCaption, const rt::Value& nAdj, const rt::Value& cCompName,
              const rt::Value& aColor, const rt::Value& lOvdPx) {
  const rt::Value colours = aColor.isNil() ? rt::Value(rt::NewArray({16777216, -2})) : aColor;
  const GridRect g = Placement(oParent, lOvdPx).grid(nRow, nCol, nRowHt, nColWd);
  // For row 2, column 3, height 5 and width 20, bottom is 6.9, right is 23 and length is 20.2; the
  // extra 0.2 carries the horizontals past the right-hand line's column.
  const double bottom = g.row + g.rowHt - 0.1, right = g.col + g.colWd, length = g.colWd + 0.2;
  auto vertical = [&](double row, double col, double height) {
    kpVLine(row, col, height, oParent, {}, {}, {}, kOnGrid);
  };
  auto horizontal = [&](double row) { kpLine(row, g.col, length, oParent, {}, {}, {}, kOnGrid); };
  // Entry 2, counted from 1, is the background. Both branches draw the same four sides but in a
  // different order and with different vertical lengths: for height 5, 4.9 and 4.95 rows here, 5
  // and 4.85 below.
  if (colours.isArray() && colours.array()->get(2) == rt::Value(-2)) {
    vertical(g.row, g.col, g.rowHt - 0.1);
    horizontal(g.row);
    horizontal(bottom);
    vertical(g.row, right, g.rowHt - 0.05);
  } else {
    horizontal(bottom);
    vertical(g.row, g.col, g.rowHt);
    horizontal(g.row);
    vertical(g.row + 0.1, right, g.rowHt - 0.15);
  }
  const std::string caption = cCaption.textOr("");
  if (caption.empty()) return;
  // The label's box starts 0.9 columns in from the left side. Ten characters at the default 0.65
  // make it 6.5 columns wide.
  kpSay(g.row - 0.45, g.col + 0.9, caption, oParent, caption.size() * nAdj.numOr(0.65), "c",
        colours, cCompName.isNil() ? rt::Value("7.MS Sans Serif") : cCompName, {}, {}, kOnGrid);
}

void kpcWidgetBase::released() {
  quit = rt::Value();
  onResize = rt::Value();
  GuiStatic::released();
}

void widgresize(rt::gui::Size aNew, rt::GuiStatic& o, const rt::Value& cStyle) {
  // A strip 42.3 columns wide gives lines of 20 columns: the left one starts at column 1, the knob
  // at 21.8 and the right one at 23.4. At 2.3 columns or less no length is left for the lines.
  const double lineWd = (aNew.w / kColumnPixels - 2.3) / 2, secondCol = lineWd + 3.4;
  // On the first layout quit holds no array yet. Later the old parts must be destroyed here, or
  // they would stay on the strip beside the new ones.
  if (o.quit.isArray())
    for (const rt::Value& part : o.quit.array()->items)
      if (auto window = part.as<rt::gui::Window>()) window->destroy();
  const rt::Value base = o.self();
  o.quit = rt::NewArray({
      rt::Value(kpLine(1.175, 1, lineWd, base, cStyle, {}, {}, kOnGrid)),
      rt::Value(kpStat(1.0, lineWd + 1.8, kWidgetRows, 0.9, base, {}, {}, {}, kOnGrid)),
      rt::Value(kpLine(1.175, secondCol, lineWd, base, cStyle, {}, {}, kOnGrid)),
  });
}

std::shared_ptr<kpcWidgetBase> kpWidget(double nRow, double nCol, const rt::Value& oParent,
                                        double nColWd, const rt::Value& cStyle,
                                        const rt::Value& nBgClr, const rt::Value& lOvdPx) {
  const rt::Value style = cStyle.isNil() ? rt::Value("raised") : cStyle;
  const Placement place(oParent, lOvdPx);
  // The height is passed as 0 because only the row, column and width are used; the strip's height
  // is fixed by kWidgetRows.
  const GridRect g = place.grid(nRow, nCol, 0, nColWd);
  const Placement onGrid(place.parent(), kOnGrid);
  auto base = MakeControl<kpcWidgetBase>(onGrid, onGrid.rect(g.row, g.col, kWidgetRows, g.colWd));
  SetTextLook(*base, "", rt::GuiStatic::kCenter + rt::GuiStatic::kWordBreak,
              rt::NewArray({16777216, nBgClr.isNil() ? rt::Value(-2) : nBgClr}), "8.Arial", {});
  base->create();
  // Captures only the style and takes the base from the arguments. Capturing the shared pointer
  // would make the base, which stores this block, keep itself alive.
  base->onResize = rt::NewBlock([style](rt::ValueList& args) {
    if (auto o = args.size() > 2 ? args[2].as<rt::GuiStatic>() : nullptr)
      widgresize(rt::gui::ToSize(args[1]), *o, style);
    return rt::Value();
  });
  // The block was set after create(), so the first layout is done by hand, from the size the
  // created base reports.
  widgresize(base->currentSize(), *base, style);
  return base;
}

rt::GuiStaticPtr kpSayCenter(double nRow, const std::string& cText, const rt::Value& oParent,
                             const rt::Value& aColor, const rt::Value& cCompName,
                             const rt::Value& lClipSib, const rt::Value& lVisible,
                             const rt::Value& lOvdpx) {
  const rt::Value font = cCompName.isNil() ? kpSetFont() : cCompName;
  const Placement place(oParent, lOvdpx);
  // In pixel mode nRow is the y of a one-row box.
  const double row = place.pixelMode() ? place.grid(10, nRow, kRowPixels, 10).row : nRow;
  const double sayWd = (kpTxtWd(cText, font.textOr("")) + 2) / kColumnPixels;
  const auto parent = place.parent().as<rt::gui::Window>();
  const double parentWd = (parent ? parent->currentSize().w : 0) / kColumnPixels;
  // In a parent 100 columns wide a label of 20 starts at column 41, leaving 40 columns on each
  // side.
  return kpSay(row, (parentWd - sayWd) / 2 + 1, cText, place.parent(), sayWd, "C", aColor, font,
               lClipSib, lVisible, kOnGrid);
}
