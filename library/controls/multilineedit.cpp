/*
 * Runs a multi-line edit on the library's grid and decides, key by key, what the edit does itself
 * and what goes to the runtime edit. A key enters at keyboard(), which settles pastes and
 * characters without a Windows-1252 byte; what is left goes through typeKey() to overwrite() and
 * last to the base class. Overwriting depends on the process-wide insert switch, read afresh for
 * each key, so edits share that state. Text positions count from 1, and the text's length + 1 is
 * the place after its last character.
 */
#include "library/controls/multilineedit.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "library/controls/librarydefaults.h"
#include "library/controls/markedtext.h"
#include "library/controls/unstorable.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/guiclipboard.h"
#include "runtime/os/winapi/sound.h"

namespace {

constexpr int kIns = 65581;
constexpr int kShiftIns = rt::gui::key::kShift + kIns;
constexpr int kCtrlU = 21;
constexpr int kCtrlV = 22;
constexpr double kRefusedTone = 400;
constexpr double kRefusedTicks = 12;
constexpr int kDown = 65576;
constexpr int kEnd = 65571;
constexpr int kScrollBarSpace = 21;
const std::string kLineBreak = "\r\n";

// Each pair is {parameter id, value}. Only NIL takes the fallback; any other value is passed on as
// given.
rt::Value PresParams(const MleArgs& a) {
  auto pair = [](int id, const rt::Value& v, const rt::Value& fallback) {
    return rt::Value(rt::NewArray({id, v.isNil() ? fallback : v}));
  };
  return rt::NewArray({pair(rt::gui::pp::kFont, a.cCompName, kpSetFont()),
                       pair(rt::gui::pp::kDisabledBackground, a.nDisBgClr, -2),
                       pair(rt::gui::pp::kForeground, a.nFgClr, 16777216),
                       pair(rt::gui::pp::kBackground, a.nBgClr, -47)});
}

}  // namespace

kpcMle::kpcMle(const MleArgs& args) : kpcMle(args, Placement(args.oParent, args.lOvdPx)) {}

// Takes a finished Placement so that parent, position and size, all needed before the base class
// exists, come from the same one.
kpcMle::kpcMle(const MleArgs& a, const Placement& place)
    : TipControl(place.parent(), rt::Value(), place.rect(a.nRow, a.nCol, a.nRowHt, a.nColWd).pos(),
                 place.rect(a.nRow, a.nCol, a.nRowHt, a.nColWd).size(), PresParams(a),
                 a.lVisible.logicalOr(true)) {
  editable = a.lEdit.logicalOr(true);
  border = a.lBorder.logicalOr(true);
  ignoreTab = a.lIgnoreTab.logicalOr(true);
  tabStop = a.lTabStop.logicalOr(true);
  wordWrap = a.lWrap.logicalOr(true);
  horizScroll = a.lHscroll.logicalOr(false);
  vertScroll = a.lVscroll.logicalOr(true);
  lUndo = a.lUndo.logicalOr(true);
  clipSiblings = true;
  nVsf = vertScroll ? kScrollBarSpace : 1;
  nHsf = horizScroll ? kScrollBarSpace : 1;
  programKeysFirst(true);
}

// With the block dropped, a later focus change or Ins key finds no block and skips it.
void kpcMle::released() {
  bInsKey = rt::Value();
  TipControl::released();
}

void kpcMle::setInputFocus() {
  if (bInsKey.isBlock()) rt::Eval(bInsKey);
  TipControl::setInputFocus();
}

// Returns false to leave the key to the runtime edit. That covers control and extended keys
// (outside 32 to 255), a read-only edit, insert mode, which also holds when the switch has no
// value, and marked text.
bool kpcMle::overwrite(int nKey) {
  if (nKey < 32 || nKey > 255 || !editable || rt::Set(rt::set::kInsert).logicalOr(true)) return false;
  const rt::Value marked = queryMarked();
  if (marked.isArray() && marked.array()->get(1) != marked.array()->get(2)) return false;
  const std::string text = editBuffer().textOr("");
  const int at = pos();
  // In "abc" with the cursor at 2, typing X deletes "b" and inserts at 2, giving "aXc". At 4,
  // after the last character, or before a line break nothing is deleted, so the character is only
  // inserted and lines do not join.
  if (!text.empty() && at >= 1 && at <= static_cast<int>(text.size()) && text[at - 1] != '\r')
    deleteText(at, 1);
  insert(at, std::string(1, static_cast<char>(nKey)));
  return true;
}

bool kpcMle::pasteKnowingUnstorable(std::optional<rt::gui::BroughtText> brought) {
  std::vector<rt::UnstorableCharacter> changed;
  const rt::Value text = brought ? rt::Value(brought->text) : rt::GuiClipboard().getBuffer(changed);
  if (brought) changed = std::move(brought->changed);
  // The edit pastes the clipboard itself when it can hold all of it.
  if (!text.isText() || (changed.empty() && !brought)) return false;
  std::vector<rt::UnstorableCharacter> refused;
  // A character whose plain is 0 has no substitute letter. One of them is enough to refuse the
  // whole text, so a paste never goes in with gaps.
  std::copy_if(changed.begin(), changed.end(), std::back_inserter(refused),
               [](const rt::UnstorableCharacter& c) { return c.plain == 0; });
  if (refused.empty()) {
    if (brought && brought->place) {  // it goes there, in place of what it replaces
      const int length = static_cast<int>(editBuffer().textOr("").size());
      const controls::Marking place = controls::MarkingOf(*brought->place, pos(), length);
      // Marking the target lets the code below treat a drop like a paste over marked text: a place
      // from 5 with length 3 is marked {5, 8}, and deleteText(5, 3) removes it.
      setMarked(rt::NewArray({place.low(), place.high()}));
    }
    const rt::gui::Point marked = rt::gui::ToPoint(queryMarked());
    if (marked.y > marked.x) deleteText(marked.x, marked.y - marked.x);
    insert(text.text());
  } else {
    rt::Tone(kRefusedTone, kRefusedTicks);
  }
  // After a refusal only the characters that caused it are reported, otherwise those that were
  // replaced. True is returned in both cases, since false would let keyboard() hand the key on to
  // the edit's own paste.
  controls::TellUnstorable(*this, refused.empty() ? changed : refused, true);
  return true;
}

void kpcMle::keyboard(const rt::Value& key) {
  const int nKey = rt::gui::WholeKey(key);
  // Both are asked for before the first return, whichever way the key then goes.
  const std::optional<rt::UnstorableCharacter> typed = rt::gui::TakeTypedUnstorable(nKey);
  std::optional<rt::gui::BroughtText> brought = rt::gui::TakeBroughtText(nKey);
  if (editable && (nKey == kCtrlV || nKey == kShiftIns) && pasteKnowingUnstorable(std::move(brought))) return;
  // This key stands for a typed character with no plain letter. It ends here even in a read-only
  // edit, where it passes without a tone.
  if (nKey == rt::gui::key::kUnstorable) {
    if (editable && typed) {
      rt::Tone(kRefusedTone, kRefusedTicks);
      controls::TellUnstorable(*this, {*typed});
    }
    return;
  }
  // The key is handled first, so the plain letter is already in the text when the user is told
  // about it.
  typeKey(key);
  std::vector<rt::UnstorableCharacter> typedIn;
  if (typed && editable) typedIn.push_back(*typed);
  controls::TellUnstorable(*this, typedIn);
}

void kpcMle::typeKey(const rt::Value& key) {
  const int nKey = rt::gui::WholeKey(key);
  if (nKey == kIns) {
    // A switch without a value counts as on, so the first Ins turns it off. The block comes after
    // the change and so sees the new state.
    rt::Set(rt::set::kInsert, !rt::Set(rt::set::kInsert).logicalOr(true));
    if (bInsKey.isBlock()) rt::Eval(bInsKey);
    return;
  }
  if (nKey == kCtrlU && lUndo) return undo();
  if (overwrite(nKey)) return;
  TipControl::keyboard(key);
}

void kpcMle::goToEnd() {
  const int length = static_cast<int>(editBuffer().textOr("").size());
  const int lines = lineFromChar(length);
  setFirstChar(charFromLine(lines));
  // The last line's number gives enough Down keys from whichever line the cursor is on.
  for (int i = 0; i < lines; ++i) post(rt::gui::event::kKeyboard, kDown);
  post(rt::gui::event::kKeyboard, kEnd);
}

void kpcMle::addRow(const std::string& cText) {
  const int length = static_cast<int>(editBuffer().textOr("").size());
  goToEnd();
  const int end = length + 1;
  // The cursor is set here directly because the keys goToEnd() posted are handled only later. With
  // 10 characters present, end is 11 and the line break and text go in there.
  setMarked(rt::NewArray({end, end}));
  // A line break before the new line, except in an empty edit.
  insert(end, (length > 0 ? kLineBreak : "") + cText);
}

std::shared_ptr<kpcMle> kpMle(const MleArgs& args) {
  auto edit = std::make_shared<kpcMle>(args);
  edit->create();
  return edit;
}
