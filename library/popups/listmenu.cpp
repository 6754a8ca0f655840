/*
 * Runs a small menu on a window with an event loop of its own instead of a PopupSession. kpAmenu
 * lays a frame and a ChoiceList on the parent, hangs handlers on the frame, the list and the
 * parent, and dispatches events until one of the handlers sets end. The handlers work on the
 * function's locals by reference, so the cleanup after the loop must take them out of use before
 * the function returns.
 */
#include "library/popups/listmenu.h"

#include <memory>

#include "library/controls/decorationstatics.h"
#include "library/controls/factory.h"
#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "library/popups/choicelist.h"
#include "library/popups/popupsession.h"
#include "library/util/textarrays.h"
#include "runtime/core/array.h"
#include "runtime/core/callstack.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace popups {

// With origin 0, 0 and a width of 100, x = 100 is inside and x = 101 is outside.
bool PointerInside(rt::gui::Point pos, rt::gui::Point origin, rt::gui::Size size) {
  return pos.x >= origin.x && pos.x <= origin.x + size.w && pos.y >= origin.y && pos.y <= origin.y + size.h;
}

}  // namespace popups

namespace {

using rt::Value;
namespace event = rt::gui::event;
namespace key = rt::gui::key;

Value Block(std::function<void(const rt::ValueList&)> body) {
  return Value(rt::NewBlock([body = std::move(body)](rt::ValueList& args) {
    body(args);
    return Value();
  }));
}

// A position that is not an array becomes -1, -1, which lies outside the list's rectangle starting
// at 0, 0.
rt::gui::Point PointOf(const Value& pos) {
  return pos.isArray() ? rt::gui::Point{pos.array()->get(1).intOr(0), pos.array()->get(2).intOr(0)}
                       : rt::gui::Point{-1, -1};
}

}  // namespace

int kpAmenu(const Value& nRow, const Value& nCol, const Value& aList, const Value& nRowHt, const Value& nColWd,
            const Value& oParent, const Value& aColor, const Value& cCompname, const Value& nSelect,
            const Value& cStyle, const Value& lWrap, const Value& lOvdPx) {
  RT_PROC("KPAMENU");
  auto parent = rt::gui::AsWindow(oParent);
  if (!parent) return 0;
  const std::string mode = kpSetCoords().textOr("rc");
  const bool pixels = !lOvdPx.logicalOr(false) && IsPixelMode(mode);
  const rt::ArrayPtr items = aList.isArray() ? aList.array() : rt::NewArray();
  GridRect at{nRow.numOr(1), nCol.numOr(1),
              nRowHt.isNil() ? (static_cast<double>(items->size()) + 1) * 0.85 : nRowHt.numOr(0), nColWd.numOr(0)};
  if (pixels) at = kpPx2rc(mode, *parent, at.row, at.col, at.rowHt, at.colWd);
  // The width taken from the items is already in columns, so it is set after the pixel conversion;
  // a longest item of 20 gives 17.
  if (rt::Empty(nColWd)) at.colWd = kpAmax(items) * 0.85;
  const Value colours = aColor.isArray() ? aColor : kpSetColor();

  bool end = false;
  int result = 0;
  auto frame = kpStat(at.row, at.col, at.rowHt + 0.1, at.colWd + 0.2, oParent,
                      cStyle.isNil() ? Value("raised") : cStyle, Value(), Value(), true);
  frame->onKeyboard = popups::KeyHandler([&end](int code, const Value&) {
    if (code == key::kEsc) end = true;
  });
  Placement place(frame->self(), true);
  // Counted from 1, 1, half of the frame's extra 0.1 rows and 0.2 columns falls on each side of
  // the list.
  auto list = MakeControl<popups::ChoiceList>(place, place.rect(1.05, 1.1, at.rowHt, at.colWd));
  list->markMode = rt::GuiListBox::kSingle;
  list->vertScroll = false;
  list->horizScroll = false;
  list->tabStop = true;
  list->wrap = lWrap.logicalOr(true);
  list->clickChooses = true;
  ApplyLook(*list, colours, cCompname.isNil() ? kpSetFont() : cCompname);
  list->create();
  for (const Value& item : items->items) list->addItem(item.textOr(""));
  list->setData(Value(rt::NewArray({nSelect.isNil() ? Value(1) : nSelect})), true);

  std::weak_ptr<popups::ChoiceList> weakList = list;
  bool inside = false;
  auto chooseMarked = [&result, &end, weakList] {
    if (auto l = weakList.lock()) result = l->FirstMarked();
    end = true;
  };
  list->onKillInputFocus = Block([&end](const rt::ValueList&) { end = true; });
  list->onItemSelected = Block([chooseMarked](const rt::ValueList&) { chooseMarked(); });
  list->onMotion = Block([&inside, weakList](const rt::ValueList& args) {
    if (auto l = weakList.lock())
      inside = popups::PointerInside(PointOf(args.empty() ? Value() : args[0]), {0, 0}, l->currentSize());
  });
  // inside holds what the last motion event showed; until one arrives it is false, and a release
  // then just sets end.
  list->onLbUp = Block([&, chooseMarked](const rt::ValueList&) {
    if (inside) return chooseMarked();
    end = true;
  });
  // Kept so that it can be put back after the loop: the parent outlives the menu, and the handler
  // set here writes to a local.
  const Value parentHandler = parent->onLbDown;
  parent->onLbDown = Block([&end](const rt::ValueList&) { end = true; });

  const Value before = rt::SetAppFocus(list->self());
  while (!end) {
    Value mp1, mp2, target;
    const int number = rt::AppEvent(mp1, mp2, target);
    if (number == event::kQuit) {
      // Puts the quit event back in the queue so that the loop outside this one gets it too.
      rt::PostAppEvent(number, mp1, mp2, target);
      break;
    }
    if (number == event::kNone) break;  // the main window's close, left to the thread's main loop
    rt::DispatchEvent(number, mp1, mp2, target);
  }
  parent->onLbDown = parentHandler;
  // Cleared first, so that handing the focus back does not call into the menu.
  list->onKillInputFocus = Value();
  if (!before.isNil()) rt::SetAppFocus(before);
  popups::DestroyDisarmed(frame);
  return result;
}
