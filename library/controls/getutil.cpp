/*
 * Joins an entry field's edit control to the engine that does its editing, and looks after the
 * field's button, menu and pop-ups. startEngine makes the engine and its editor; it must have
 * succeeded before editKey, currentVal, placeCaretOnFocus or showEngine is called, as these use
 * both without a test. A key given to editKey changes the engine's buffer and the editor's
 * marking, and showEngine copies the two to the edit. Choices in the edit menu come back as keys,
 * so they follow the same rules as typing.
 */
#include "library/controls/getutil.h"

#include <array>
#include <functional>
#include <optional>
#include <utility>

#include "library/controls/librarydefaults.h"
#include "library/controls/unstorable.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/controls/guimenu.h"
#include "runtime/gui/guiclipboard.h"
#include "runtime/os/winapi/sound.h"

namespace {

using rt::Value;
namespace editkey = controls::editkey;

constexpr double kRefusedTone = 400;
constexpr double kRefusedTicks = 12;

// The edit menu: caption and key per item; a separator has neither.
struct MenuItem {
  const char* caption;
  int key;
};
// Positions in kMenuItems counted from 1, separators included: Cut is 3 because the separator
// after Undo is 2. A change to the table's order must be made here too.
constexpr int kUndo = 1, kCut = 3, kCopy = 4, kPaste = 5, kDelete = 6, kSelectAll = 8;
constexpr std::array<MenuItem, 8> kMenuItems{{{"~Undo", editkey::kCtrlU},
                                              {nullptr, 0},
                                              {"Cu~t", editkey::kCtrlX},
                                              {"~Copy", editkey::kCtrlC},
                                              {"~Paste", editkey::kCtrlV},
                                              {"~Delete", editkey::kDel},
                                              {nullptr, 0},
                                              {"Select ~All", editkey::kCtrlA}}};

Value MenuItemValue(const MenuItem& item) {
  if (!item.caption) return rt::NewArray({Value(), Value(), rt::GuiMenu::kStyleSeparator, 0});
  return rt::NewArray({Value(item.caption)});
}

// Empty when the clipboard holds no text, which makes a paste do nothing and kpPopGetMenu disable
// Paste.
std::optional<controls::FieldEditor::ClipboardText> ClipboardText() {
  std::vector<rt::UnstorableCharacter> changed;
  const Value text = rt::GuiClipboard().getBuffer(changed);
  if (!text.isText()) return std::nullopt;
  return controls::FieldEditor::ClipboardText{text.text(), std::move(changed)};
}

// Where the paste key `nKey` takes its text: what it brings (a middle
// click's selection, a drop, an input method's commit), in its place in
// `get`'s buffer, else the clipboard.
std::function<std::optional<controls::FieldEditor::ClipboardText>()> PasteSource(int nKey, const rt::Get& get) {
  std::optional<rt::gui::BroughtText> brought = rt::gui::TakeBroughtText(nKey);
  if (!brought) return ClipboardText;
  std::optional<controls::Marking> place;
  if (brought->place) {
    // A point past the text typed (a drop on the blanks after it) is its
    // end, as End goes there.
    const std::string& buffer = get.buffer();
    // With "ab" typed in a buffer of five, a place is limited to length 2, but to the full 5 when
    // it is counted from the caret.
    const size_t length = brought->place->fromCaret ? buffer.size() : rt::Trim(buffer).size();
    place = controls::MarkingOf(*brought->place, get.Pos(), static_cast<int>(length));
  }
  // The text is held by the function itself, since the editor calls it later, after `brought` is
  // gone.
  return [text = controls::FieldEditor::ClipboardText{std::move(brought->text), std::move(brought->changed), place}] {
    return std::optional(text);
  };
}

void PutOnClipboard(const std::string& text) { rt::GuiClipboard().setBuffer(text); }

void DestroyWindow(Value& part) {
  if (auto window = rt::gui::AsWindow(part)) window->destroy();
  part = Value();
}

}  // namespace

// Without a data link block there is no engine and the result is false. The engine gets the focus
// before its buffer is measured and before the editor is made, which requires a focused engine.
// The editor keeps a reference to *Get, so the two must be replaced together.
bool kpcGetUtil::startEngine(controls::FieldEditor::Kind kind) {
  if (!dataLink.isBlock()) return false;
  Get = std::make_unique<subget>(dataLink, cPicture);
  Get->setFocus();
  bufferLength = static_cast<int>(Get->buffer().size());
  editor = std::make_unique<controls::FieldEditor>(*Get, kind);
  editor->cPicture = cPicture;
  editor->copyToClipboard = PutOnClipboard;
  return true;
}

controls::NumberReading kpcGetUtil::reading() const { return controls::NumberReadingOf(cEuro, bufferLength); }

Value kpcGetUtil::currentVal() const { return controls::CurrentValue(*Get, reading()); }

controls::FieldEditor::Outcome kpcGetUtil::editKey(int nKey) {
  controls::FieldEditor& e = *editor;
  // The settings are copied again for each key, so a change to the field's members takes effect at
  // the next one.
  e.editable = editable;
  e.masked = unreadable;
  e.decimalKey = kpDecSep();
  e.reading = reading();
  e.nDatekey = nDatekey;
  e.nIncrDays = nIncrDays;
  e.lAutoTab = lAutoTab;
  e.clipboardText = PasteSource(nKey, *Get);
  const std::optional<rt::UnstorableCharacter> typed = rt::gui::TakeTypedUnstorable(nKey);
  controls::FieldEditor::Outcome outcome;
  if (nKey == rt::gui::key::kUnstorable || (typed && unreadable)) {
    // No rule takes it, or a masked field would keep a secret other than
    // the one typed: it goes no further, and an editable field says why.
    outcome.refused = editable && typed.has_value();
    // refused can be true here only when `typed` holds a character.
    if (outcome.refused) outcome.unstorable.push_back(*typed);
  } else {
    outcome = e.key(nKey);
    // A character that the picture or a read-only field turned away is not reported, as it never
    // entered the text.
    if (typed && outcome.typedIn) outcome.unstorable.push_back(*typed);
  }
  if (outcome.refused) rt::Tone(kRefusedTone, kRefusedTicks);
  if (outcome.scrollToStart) setFirstChar(1);
  controls::TellUnstorable(*this, outcome.unstorable, nKey == editkey::kCtrlV, unreadable);
  return outcome;
}

bool kpcGetUtil::placeCaretOnFocus() {
  // A focus that came back goes on with the edit in progress: text and marking are shown again,
  // and neither the caret nor the first-key rule starts afresh.
  if (focusCameBack()) {
    showEngine();
    return false;
  }
  // The click flag is read and cleared in one step, so one click counts for one arrival of the
  // focus only.
  const bool fromClick = std::exchange(lFromMse, false);
  if (!fromClick || kpmPicMT(Get->buffer())) keyboard(Value(rt::gui::key::kHome));
  editor->focusArrived();
  // A number other than zero is marked over the whole buffer: ten characters give {1, 11}. Zero is
  // left unmarked. Under "K", a text or date is marked only as far as its trimmed length, so "ab"
  // in a buffer of ten gives {1, 3}.
  if (Get->type() == 'N' && currentVal().numOr(0) != 0) {
    markWholeText(bufferLength + 1);
  } else if (cPicture.find('K') != std::string::npos && (Get->type() == 'C' || Get->type() == 'D')) {
    markWholeText(static_cast<int>(rt::AllTrim(Get->buffer()).size()) + 1);
  }
  return true;
}

std::string kpcGetUtil::shownText(const std::string& cBuffer) const {
  std::string shown = cBuffer;
  if (unreadable) {
    // Only the blanks at the end are replaced, and the length stays the same: "a b  " keeps its
    // inner blank and its five characters.
    for (auto i = shown.size(); i > 0 && shown[i - 1] == ' '; --i) shown[i - 1] = '\0';
  }
  return shown;
}

void kpcGetUtil::SetEditBuffer(const std::string& cBuffer) { showData(Value(shownText(cBuffer))); }

void kpcGetUtil::showEngine() {
  const std::string& buffer = Get->buffer();
  // The edit is compared with the text as shown, not with the buffer: an unreadable field holds
  // zero characters where the buffer has blanks, and would otherwise be written anew at each call.
  if (editBuffer().textOr("") != shownText(buffer)) SetEditBuffer(buffer);
  editor->changed = buffer != editor->cOriginal;
  setChanged(editor->changed);
  const controls::Marking& m = editor->marked;
  setMarked(rt::NewArray({m.start, m.end}));
}

// `end` is the position after the last marked character. Editor and edit get the same marking, so
// the next key acts on what the user sees.
void kpcGetUtil::markWholeText(int end) {
  editor->marked = controls::Marking{1, end};
  setMarked(rt::NewArray({1, end}));
}

controls::Marking kpcGetUtil::queryMarking() const {
  rt::gui::Point r = rt::gui::ToPoint(queryMarked());
  return controls::Marking{r.x, r.y};
}

bool kpcGetUtil::disable() {
  // The button goes first: if it stays enabled, the edit is left untouched and the result is
  // false. enable() keeps the same order.
  if (auto button = oBttn.as<rt::gui::Window>()) {
    button->disable();
    if (button->isEnabled()) return false;
  }
  TipControl::disable();
  return !isEnabled();
}

bool kpcGetUtil::enable() {
  if (auto button = oBttn.as<rt::gui::Window>()) {
    button->enable();
    if (!button->isEnabled()) return false;
  }
  TipControl::enable();
  return isEnabled();
}

void kpcGetUtil::recreateButton() {
  // Only a button whose status is kNotCreated is created, so calling this with a live button
  // changes nothing.
  if (auto button = oBttn.as<rt::gui::Window>(); button && button->status() == rt::gui::kNotCreated)
    button->create();
}

void kpcGetUtil::kpPopGetMenu() {
  auto menu = oPopMenu.as<rt::GuiMenu>();
  if (!menu) {
    menu = std::make_shared<rt::GuiMenu>(rt::AppDesktop());
    menu->create();
    // The field holds the menu, so the menu's block holds the field only weakly, and a choice made
    // after the field is gone does nothing.
    std::weak_ptr<rt::Object> weakSelf = weak_from_this();
    menu->onItemSelected = rt::NewBlock([weakSelf](rt::ValueList& args) {
      if (auto field = std::dynamic_pointer_cast<kpcGetUtil>(weakSelf.lock()))
        field->kpPopGetSelect(args.empty() ? 0 : args[0].intOr(0));
      return Value();
    });
    for (const MenuItem& item : kMenuItems) menu->addItem(MenuItemValue(item));
    oPopMenu = Value(rt::ObjectPtr(menu));
  }
  menu->cargo = self();
  // A menu closed without a choice is used again, so every item is enabled before those that do
  // not apply now are disabled.
  for (int at = 1; at <= static_cast<int>(kMenuItems.size()); ++at) menu->enableItem(at);
  const controls::Marking marked = queryMarking();
  const bool nothingMarked = marked.length() == 0;
  if (!changed()) menu->disableItem(kUndo);
  // These match the editor, which neither copies nor cuts in an unreadable field. Delete stays
  // available there, because it puts nothing on the clipboard.
  if (nothingMarked || unreadable) {
    menu->disableItem(kCut);
    menu->disableItem(kCopy);
  }
  if (nothingMarked) menu->disableItem(kDelete);
  // With ten characters in the edit, the marking {1, 11} has length 10 and leaves nothing more to
  // select.
  if (marked.length() == static_cast<int>(editBuffer().textOr("").size())) menu->disableItem(kSelectAll);
  if (!ClipboardText()) menu->disableItem(kPaste);
}

void kpcGetUtil::popEditMenu(const Value& pos) {
  kpPopGetMenu();
  if (auto menu = oPopMenu.as<rt::GuiMenu>()) menu->popup(self(), pos);
}

void kpcGetUtil::kpPopGetSelect(int nItem) {
  // Item 0, which stands for a choice without a number, and the separators, whose key is 0, send
  // nothing. The menu is dropped in either case, and the next kpPopGetMenu builds a new one.
  if (nItem >= 1 && nItem <= static_cast<int>(kMenuItems.size()) && kMenuItems[nItem - 1].key != 0)
    keyboard(Value(kMenuItems[nItem - 1].key));
  DestroyWindow(oPopMenu);
}

TipRules kpcGetUtil::rules() const {
  // The button's strip begins at x = width - 16: the tip area ends a pixel before it.
  constexpr int kButtonStrip = 16;
  // With a button the right margin is 17: in a field 100 wide the strip begins at 84 and the tip
  // area ends at 83.
  return {1, oBttn.isNil() ? 1 : kButtonStrip + 1, 1, 1, true, false, true};
}

// The field's own windows are destroyed before the base class releases the edit. Emptying each
// member also drops the reference to it, and a part that was never made is simply passed over.
void kpcGetUtil::released() {
  DestroyWindow(oBttn);
  DestroyWindow(oListBox);
  DestroyWindow(oCal);
  DestroyWindow(oPopMenu);
  aItems = aCalParams = Value();
  oParentDlg.reset();
  TipControl::released();
}
