#include "library/popups/popupsession.h"

#include "library/controls/gridcoords.h"
#include "library/controls/librarydefaults.h"
#include "runtime/graphics/textmetrics.h"
#include "runtime/core/codeblock.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventloop.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/bridge/quitpending.h"

namespace popups {

namespace event = rt::gui::event;

PopupSession::PopupSession(kpcDlgPtr box, const rt::Value& background, bool modal)
    : box_(std::move(box)), modal_(modal) {
  // Once the program ends no box is shown: it answers as cancelled.
  created_ = !rt::QuitPending() && box_->create();
  if (!created_) return;
  rt::Value colour = background;
  if (colour.isNil()) {
    rt::Value pair = kpSetColor();
    if (pair.isArray()) colour = pair.array()->get(2);
  }
  if (!colour.isNil()) box_->drawingArea->setPresParam(rt::gui::pp::kBackground, colour);
  if (modal_) box_->setModalState(2);
  box_->SetBtn("disablemax");
}

PopupSession::~PopupSession() { end(); }

rt::Value PopupSession::area() const {
  return box_->drawingArea ? rt::Value(rt::ObjectPtr(box_->drawingArea)) : rt::Value();
}

void PopupSession::rememberFocus() {
  lastFocus_ = rt::GetAppFocus();
  focusKept_ = true;
}

void PopupSession::show(const rt::Value& focus) {
  // The holder to give the focus back to is noted before the box shows: a
  // shown box may take the focus at once, and would then be noted itself.
  if (!focusKept_) rememberFocus();
  box_->show();
  rt::SetAppFocus(box_->self());
  if (!focus.isNil()) rt::SetAppFocus(focus);
}

namespace {

// Fetches one event (waiting at most `poll`) and dispatches it. Returns its
// number; kQuit when the program's end has reached the thread, which is left
// to the thread's main loop (a quit is posted again and not dispatched).
int DispatchOne(const rt::Value& poll) {
  rt::Value mp1, mp2, target;
  int number = rt::AppEvent(mp1, mp2, target, poll);
  if (number == event::kQuit) {
    rt::PostAppEvent(event::kQuit, mp1, mp2, target);
    return number;
  }
  if (number == event::kNone && rt::QuitPending()) return event::kQuit;
  if (number != event::kNone) rt::DispatchEvent(number, mp1, mp2, target);
  return number;
}

}  // namespace

bool PopupSession::runUntil(const std::function<bool()>& done, const rt::Value& poll) {
  while (!done()) {
    if (DispatchOne(poll) == event::kQuit) return false;
  }
  return true;
}

bool PopupSession::runUntilClose() {
  for (;;) {
    int number = DispatchOne(rt::Value());
    if (number == event::kQuit) return false;
    if (number == event::kClose) return true;
  }
}

void PopupSession::end() {
  if (ended_) return;
  ended_ = true;
  if (created_ && modal_) box_->setModalState(1);
  if (modal_ && focusKept_ && !lastFocus_.isNil()) rt::SetAppFocus(lastFocus_);
  DestroyDisarmed(box_);
}

void DestroyDisarmed(const std::shared_ptr<rt::gui::Window>& window) {
  if (window) window->destroy();
}

bool IsKey(const rt::Value& key, int code) { return rt::gui::WholeKey(key) == code && key.isNumber(); }

rt::Value ActionBlock(std::function<void()> action) {
  return rt::Value(rt::NewBlock([action = std::move(action)](rt::ValueList&) {
    action();
    return rt::Value();
  }));
}

std::shared_ptr<kpcPshBtn> PopupButton(const rt::Value& area, double row, double col, double width,
                                       const std::string& caption, std::function<void()> action,
                                       const ButtonLook& look) {
  PshBtnArgs args;
  args.nRow = row;
  args.nCol = col;
  args.nColWd = width;
  args.oParent = area;
  args.xCap = caption;
  args.bAct = ActionBlock(std::move(action));
  args.nGroup = look.group;
  args.cCompname = look.font;
  args.nBtnHt = look.heightPixels;
  args.lOvdPx = true;
  return kpPshBtn(args);
}

rt::Value KeyHandler(std::function<void(int code, const rt::Value& key)> handler) {
  return rt::Value(rt::NewBlock([handler = std::move(handler)](rt::ValueList& args) {
    rt::Value key = args.empty() ? rt::Value() : args[0];
    handler(rt::gui::WholeKey(key), key);
    return rt::Value();
  }));
}

void PostClose(const rt::Value& window) { rt::PostAppEvent(event::kClose, {}, {}, window); }

void PostKey(const rt::Value& window, const rt::Value& key) {
  rt::PostAppEvent(event::kKeyboard, key, {}, window);
}

double TitleColumns(const std::string& title) {
  // Window managers draw captions in a small bold face, a caption-high
  // square for the icon and each of three buttons, and some padding.
  constexpr double kScreenDpi = 96;
  rt::gfx::FontAttributes face{"Arial", 9, true, false, false, 700};
  const double titlePixels = rt::gfx::MeasureText(face, title).width * kScreenDpi / rt::gfx::kPageUnitsPerInch;
  const double furniturePixels = 5.0 * rt::gui::CaptionHeight();
  return (titlePixels + furniturePixels) / kColumnPixels;
}

}  // namespace popups
