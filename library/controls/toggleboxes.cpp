/*
 * Turns a style code into one of three box classes. kpRadChk() works out the font, position and
 * style, and NewBox() applies the settings the classes share. The box is returned without
 * create(), so the caller can still set its state first.
 */
#include "library/controls/toggleboxes.h"

#include "library/controls/factory.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/text.h"

namespace {

// An empty aSize turns autoSize on, so the size passed to the constructor matters only when the
// caller gave one.
template <class Box>
std::shared_ptr<Box> NewBox(const Placement& place, rt::gui::Point pos, const RadChkArgs& args,
                            const rt::Value& presParams) {
  auto box = std::make_shared<Box>(place.parent(), rt::Value(), pos, rt::gui::ToSize(args.aSize),
                                   presParams, args.lVisible.logicalOr(true));
  box->caption = args.cCaption.textOr(" ");
  box->autoSize = rt::Empty(args.aSize);
  box->tabStop = args.lTabStop.logicalOr(false);
  box->group = args.nGroup.intOr(4);
  box->clipSiblings = args.lClipSib.logicalOr(true);
  return box;
}

}  // namespace

rt::Value kpRadChk(const RadChkArgs& args) {
  rt::ArrayPtr pres = args.aPres.isArray() ? args.aPres.array() : rt::NewArray();
  pres->items.push_back(rt::NewArray(
      {rt::gui::pp::kFont, args.cCompname.isNil() ? rt::Value("8.MS Sans Serif") : args.cCompname}));
  // Positions grow upwards, so adding 3 raises an automatically sized box: a row bottom at y 100
  // puts it at 103. A box with a given size stays at 100.
  const int offset = rt::Empty(args.aSize) ? 3 : 0;
  Placement place(args.oParent, args.lOvdpx);
  // The box's row and column; its place is the bottom of that one-row cell.
  const GridRect cell = place.grid(args.nRow, args.nCol, 1, 1);
  const PixelRect rect = kpRc2px(cell.row, cell.col, 1, 1, place.parentHeight());
  const rt::gui::Point pos{rect.pos().x, rect.pos().y + offset};

  const std::string style = rt::Upper(args.cStyle.textOr(""));
  // Matches only at the start of the upper-cased code: "cbx" is a check box, "xcb" matches
  // nothing.
  auto is = [&](const char* code) { return style.rfind(code, 0) == 0; };
  if (is("CB")) return rt::Value(NewBox<kpcChkBox>(place, pos, args, rt::Value(pres)));
  if (is("RB")) {
    auto radio = NewBox<kpcRadBtn>(place, pos, args, rt::Value(pres));
    // The block is stored in the radio button itself, so a shared pointer captured here would form
    // a cycle and keep the button alive for good. Once the button is gone, lock() gives null and
    // the block does nothing.
    std::weak_ptr<kpcRadBtn> weak = radio;
    radio->onSelected = rt::NewBlock([weak](rt::ValueList&) {
      if (auto button = weak.lock()) button->setData(true);
      return rt::Value();
    });
    return rt::Value(radio);
  }
  if (is("3S")) return rt::Value(NewBox<kpc3State>(place, pos, args, rt::Value(pres)));
  return {};
}
