/*
 * Builds statics that show a bitmap or an icon, either directly on the parent or inside a box
 * static. The bitmap functions first load the picture, because its own size may decide the
 * static's; icons start from a fixed default size. The position then comes from PlaceBox() and the
 * static from MakeStatic(), while the boxed forms go through InBox(), which creates the box first
 * and makes it the content's parent.
 */
#include "library/controls/picturestatics.h"

#include "library/controls/factory.h"
#include "library/controls/resourcebitmap.h"

namespace {

// What a picture shows and its size in pixels.
struct Picture {
  // Carries a loaded bitmap on to the static, as the pointer that loaded it ends with
  // LoadPicture().
  rt::Value caption;
  double width = 0, height = 0;
};

// A number or an {id, type} array is loaded into a new bitmap; anything else is passed through as
// the caption untouched, and nTnsClr then has no effect.
Picture LoadPicture(const rt::Value& xResNum, const rt::Value& nPxWd, const rt::Value& nPxHt,
                    const rt::Value& nTnsClr) {
  rt::Value bitmap = xResNum;
  if (xResNum.isArray() || xResNum.isNumber()) {
    const rt::Value id = xResNum.isArray() ? xResNum.array()->get(1) : xResNum;
    const rt::Value type = xResNum.isArray() ? xResNum.array()->get(2) : rt::Value("BMP");
    auto loaded = std::make_shared<kpcBitmap>();
    loaded->create();
    loaded->load({}, id.intOr(0), type);
    // Set after load(), so that the default background colour is asked of the loaded picture.
    loaded->transparentClr = rt::Empty(nTnsClr) ? rt::Value(loaded->getDefaultBGColor()) : nTnsClr;
    bitmap = rt::Value(loaded);
  }
  auto shown = bitmap.as<rt::GuiBitmap>();
  // Width and height fall back separately and no proportion is kept: a 64 x 48 bitmap with only
  // nPxWd 100 given is 100 x 48. A value that is not a bitmap has no size of its own and counts as
  // 0.
  return {bitmap, rt::Empty(nPxWd) ? (shown ? shown->xSize() : 0) : nPxWd.numOr(0),
          rt::Empty(nPxHt) ? (shown ? shown->ySize() : 0) : nPxHt.numOr(0)};
}

// The pixel position of a box of `width` x `height` pixels with its top-left
// at (nRow, nCol): pixel sizes become grid units in row/column mode.
rt::gui::Point PlaceBox(const Placement& place, double nRow, double nCol, double width,
                        double height) {
  // Height comes before width in rect() and kpRc2px(). The size goes in although only the position
  // is kept; callers take the size from Pixels().
  if (place.pixelMode()) return place.rect(nRow, nCol, height, width).pos();
  return kpRc2px(nRow, nCol, height / kRowPixels, width / kColumnPixels, place.parentHeight()).pos();
}

// Type and caption are set before create(), so the static is realised with its picture already in
// place.
rt::GuiStaticPtr MakeStatic(const rt::Value& parent, rt::gui::Point pos, rt::gui::Size size,
                            bool visible, int type, const rt::Value& caption) {
  auto s = std::make_shared<rt::GuiStatic>(parent, rt::Value(), pos, size, rt::Value(), visible);
  s->type = type;
  s->caption = caption;
  s->create();
  return s;
}

// Uses PixelRect's own conversion to a size, so statics follow the same rule as controls sized
// from a Placement.
rt::gui::Size Pixels(double width, double height) {
  return PixelRect{0, 0, width, height}.size();
}

// {box, content}: a box nBord pixels larger on every side, the content inside it.
rt::ArrayPtr InBox(const Placement& place, double nRow, double nCol, double width, double height,
                   int border, const rt::Value& boxType, const rt::Value& lVisible, int contentType,
                   const rt::Value& caption) {
  // The border counts on both sides: a 32 x 32 icon with border 2 gets a 36 x 36 box and lies at
  // {2, 2} within it.
  const double boxWd = width + 2 * border, boxHt = height + 2 * border;
  auto box = std::make_shared<rt::GuiStatic>(place.parent(), rt::Value(),
                                             PlaceBox(place, nRow, nCol, boxWd, boxHt),
                                             Pixels(boxWd, boxHt), rt::Value(), lVisible.logicalOr(true));
  // A boxType that is not a number leaves the type the static was constructed with.
  if (boxType.isNumber()) box->type = boxType.intOr(rt::GuiStatic::kRaisedBox);
  box->create();
  // The box must exist by now, being the parent. lVisible reaches only the box; the content itself
  // is always created visible.
  auto content = MakeStatic(rt::Value(box), {border, border}, Pixels(width, height), true,
                            contentType, caption);
  return rt::NewArray({rt::Value(box), rt::Value(content)});
}

// The comparison is exact, case included; NIL or a value that is not text matches nothing.
bool Is(const rt::Value& word, const char* text) { return word.isText() && word.text() == text; }

}  // namespace

rt::GuiStaticPtr kpBmap(double nRow, double nCol, const rt::Value& nPxWd, const rt::Value& nPxHt,
                        const rt::Value& oParent, const rt::Value& xResNum,
                        const rt::Value& lVisible, const rt::Value& nTnsClr,
                        const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const Picture p = LoadPicture(xResNum, nPxWd, nPxHt, nTnsClr);
  return MakeStatic(place.parent(), PlaceBox(place, nRow, nCol, p.width, p.height),
                    Pixels(p.width, p.height), lVisible.logicalOr(true), rt::GuiStatic::kBitmap,
                    p.caption);
}

rt::ArrayPtr kpBmap3d(double nRow, double nCol, const rt::Value& nPxWd, const rt::Value& nPxHt,
                      const rt::Value& oParent, const rt::Value& xResNum, const rt::Value& cType,
                      const rt::Value& nBord, const rt::Value& lVisible,
                      const rt::Value& nTnsClr, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  const Picture p = LoadPicture(xResNum, nPxWd, nPxHt, nTnsClr);
  // Any other word, and NIL, gives a raised box, so a type is always set here, unlike in
  // kpIcon3d().
  const int boxType = Is(cType, "recessed") ? rt::GuiStatic::kRecessedBox : rt::GuiStatic::kRaisedBox;
  return InBox(place, nRow, nCol, p.width, p.height, nBord.intOr(4), boxType, lVisible,
               rt::GuiStatic::kBitmap, p.caption);
}

rt::GuiStaticPtr kpIcon(double nRow, double nCol, const rt::Value& oParent, int nResNum,
                        const rt::Value& lVisible, const rt::Value& nIconWd,
                        const rt::Value& nIconHt, const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  // Only a missing size becomes 32; the icon's resource is not consulted for its real size.
  const double width = nIconWd.numOr(32), height = nIconHt.numOr(32);
  return MakeStatic(place.parent(), PlaceBox(place, nRow, nCol, width, height),
                    Pixels(width, height), lVisible.logicalOr(true), rt::GuiStatic::kIcon, nResNum);
}

rt::ArrayPtr kpIcon3d(double nRow, double nCol, const rt::Value& oParent, int nResNum,
                      const rt::Value& cType, const rt::Value& nBord, const rt::Value& lVisible,
                      const rt::Value& nIconWd, const rt::Value& nIconHt,
                      const rt::Value& lOvdPx) {
  const Placement place(oParent, lOvdPx);
  // NIL must become "raised" first, because below an unmatched value yields NIL, which tells
  // InBox() to leave the box's type alone.
  const rt::Value word = cType.isNil() ? rt::Value("raised") : cType;
  const rt::Value boxType = Is(word, "recessed") ? rt::Value(rt::GuiStatic::kRecessedBox)
                            : Is(word, "raised") ? rt::Value(rt::GuiStatic::kRaisedBox)
                                                 : rt::Value();
  return InBox(place, nRow, nCol, nIconWd.numOr(32), nIconHt.numOr(32), nBord.intOr(2), boxType,
               lVisible, rt::GuiStatic::kIcon, nResNum);
}
