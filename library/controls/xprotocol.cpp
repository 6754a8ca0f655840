/*
 * Keeps track of which free-standing control has the focus of a window, using the window's quit
 * member as the shared record. arrive claims it, focusedControlLetsGo asks the previous holder
 * before a click moves on, and leaveWindow gives it up. The window is looked up through parentDlg
 * on each call, so these methods leave it alone once it is gone.
 */
#include "library/controls/xprotocol.h"

#include <string>

#include "library/controls/hotkeys.h"
#include "library/controls/scrollarea.h"
#include "library/controls/statusbar.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/eventqueue.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"

namespace {

using rt::Value;

// True when `block` is no block or answers true for (control, nKey).
bool Answers(const Value& block, const Value& control, double nKey) {
  // A missing block permits, but a block whose answer is not a logical value refuses.
  return !block.isBlock() || rt::Eval(block, control, nKey).logicalOr(false);
}

void SetHelpCaption(const Value& aHelpmsg, const Value& text) {
  if (!aHelpmsg.isArray()) return;
  const Value panel = aHelpmsg.array()->get(1);
  if (auto bar = panel.as<kpcStatBar>())
    bar->setCaption(text);
  else if (auto label = panel.as<rt::GuiStatic>())
    label->setCaption(text);
}

}  // namespace

XMember* AsXMember(const Value& value) {
  return value.isObject() ? dynamic_cast<XMember*>(value.object().get()) : nullptr;
}

bool IsXClassName(const std::string& name) { return std::string(kXClassNames).find(name) != std::string::npos; }

bool IsTabKey(double nKey) {
  return nKey == rt::gui::key::kTab || nKey == rt::gui::key::kShiftTab || nKey == kTabPseudoKey ||
         nKey == kShiftTabPseudoKey;
}

void XMember::clrHelp() { SetHelpCaption(aHelpmsg, Value(" ")); }

Value XMember::quit() const {
  auto window = parentDlg();
  return window ? window->quit : Value();
}

void XMember::becomeQuit() {
  if (auto window = parentDlg()) window->quit = control().self();
}

bool XMember::isQuit() const {
  const Value focused = quit();
  // Compares identity, so two fields of the same class are never confused.
  return focused.isObject() && AsXMember(focused) == this;
}

void XMember::focusBackToQuit() {
  const Value focused = quit();
  if (focused.isObject()) rt::SetAppFocus(focused);
}

void XMember::postToWindow(double nKey, bool withControl) {
  if (auto window = parentDlg())
    rt::PostAppEvent(rt::gui::event::kKeyboard, nKey, withControl ? control().self() : Value(), window->self());
}

bool XMember::runHotKeys(double nKey) {
  return RunHotKeys(aHotKeys, nKey, control().self());
}

bool XMember::validates(double nKey) { return Answers(bValid, control().self(), nKey); }

bool XMember::whenAllows(double nKey) { return Answers(bWhen, control().self(), nKey); }

void XMember::toggleInsertMode() {
  // An unset switch reads as on, so the first Ins turns it off.
  rt::Set(rt::set::kInsert, !rt::Set(rt::set::kInsert).logicalOr(true));
  if (bInsKey.isBlock()) rt::Eval(bInsKey);
}

void XMember::arrive() {
  becomeQuit();
  if (auto area = oScrArea.as<kpcScrArea>()) {
    area->isBelow(aRCC);
    area->isAbove(aRCC);
    area->isVisHz(aRCC);
  }
  if (aHelpmsg.isArray() && !aHelpmsg.array()->empty()) SetHelpCaption(aHelpmsg, aHelpmsg.array()->get(2));
}

bool XMember::focusedControlLetsGo() {
  const Value focused = quit();
  XMember* other = AsXMember(focused);
  // With no holder, with this control as holder, or with a class outside the list, there is nobody
  // to ask and the focus may move.
  if (!other || other == this || !IsXClassName(focused.object()->className())) return true;
  if (!other->bValid.isBlock() || rt::Eval(other->bValid, focused, 0).logicalOr(false)) return true;
  rt::SetAppFocus(focused);
  return false;
}

Value XMember::killTab(int event, const Value& key) const {
  // Other events carry different data in this parameter, which could equal a Tab code by chance,
  // so only keyboard events are translated.
  if (!lKillTab || event != rt::gui::event::kKeyboard) return key;
  if (key == Value(rt::gui::key::kTab)) return Value(kTabPseudoKey);
  if (key == Value(rt::gui::key::kShiftTab)) return Value(kShiftTabPseudoKey);
  return key;
}

void XMember::leaveWindow() {
  // Another control may have claimed quit already; clearing it without this test would erase that
  // claim.
  if (auto window = parentDlg(); window && isQuit()) window->quit = Value();
}
