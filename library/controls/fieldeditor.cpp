#include "library/controls/fieldeditor.h"

#include <algorithm>
#include <utility>

#include "runtime/core/sets.h"
#include "runtime/core/text.h"

namespace controls {
namespace {

bool insertMode() { return rt::Set(rt::set::kInsert).logicalOr(false); }

bool contains(const std::string& text, char c) { return text.find(c) != std::string::npos; }

// The date `days` away, or `date` itself when that leaves the years 1 to 9999.
rt::Date daysAway(rt::Date date, int days) {
  if (date.isEmpty()) return date;
  int64_t target = static_cast<int64_t>(date.dayNumber()) + days;
  if (target < rt::Date::fromYmd(1, 1, 1).dayNumber() || target > rt::Date::fromYmd(9999, 12, 31).dayNumber()) {
    return date;
  }
  return date.plusDays(days);
}

}  // namespace

FieldEditor::FieldEditor(rt::Get& get, Kind kind) : get_(get), kind_(kind) {}

rt::Value FieldEditor::currentVal() const { return CurrentValue(get_, reading); }

void FieldEditor::setData(const rt::Value& value, bool keepOriginal) {
  if (value.isNil()) {
    get_.UpdateBuffer();
  } else {
    get_.setBuffer(get_.formatted(value));
  }
  if (kind_ == Kind::FreeStanding && !keepOriginal) cOriginal = get_.buffer();
  inFraction_ = false;
  markCaret();
}

void FieldEditor::focusArrived() {
  lCursMoved = false;
  inFraction_ = false;
}

FieldEditor::Outcome FieldEditor::key(int nKey) {
  Outcome outcome;
  bool setCaret = true;
  outcome.handled = (get_.type() == 'D' && dateKey(nKey)) || commandKey(nKey, outcome) ||
                    markingKey(nKey, setCaret) || caretKey(nKey, outcome) || deletingKey(nKey) ||
                    typingKey(nKey, outcome, setCaret);
  changed = get_.buffer() != cOriginal;
  if (setCaret) markCaret();
  return outcome;
}

void FieldEditor::markCaret() {
  int pos = get_.Pos();
  marked = insertMode() ? Marking{pos, pos} : Marking{pos, pos + 1};
}

bool FieldEditor::dateKey(int nKey) {
  if (nKey == nDatekey) {
    setData(rt::Date::today());
  } else if (nKey == editkey::kPlus || nKey == editkey::kMinus) {
    int days = nKey == editkey::kPlus ? nIncrDays : -nIncrDays;
    setData(daysAway(currentVal().date(), days));
  } else {
    return false;
  }
  return true;
}

// Undo, the insert mode and the clipboard.
bool FieldEditor::commandKey(int nKey, Outcome& outcome) {
  switch (nKey) {
    case editkey::kCtrlU:
      get_.setBuffer(get_.formatted(get_.original()));
      caretKey(editkey::kHome, outcome);
      return true;
    case editkey::kIns:
      rt::Set(rt::set::kInsert, !insertMode());
      outcome.insertToggled = true;
      return true;
    case editkey::kCtrlC:
    case editkey::kCtrlX:
    case editkey::kCtrlV: clipboardKey(nKey, outcome); return true;
    default: return false;
  }
}

void FieldEditor::copy(const std::string& text) {
  if (!text.empty() && copyToClipboard) copyToClipboard(text);
}

// A masked field copies and cuts nothing, so its text never reaches the clipboard.
// Copy takes the marking as shown in a free-standing field; cut, and copy in a
// data-entry field, leave the picture's literals out.
void FieldEditor::clipboardKey(int nKey, Outcome& outcome) {
  if (nKey == editkey::kCtrlC) {
    if (!masked) copy(kind_ == Kind::DataEntry ? MarkedText(get_, marked) : ShownMarkedText(get_, marked));
    return;
  }
  if (!editable) return;
  inFraction_ = false;
  if (nKey == editkey::kCtrlX) {
    if (masked) return;
    copy(MarkedText(get_, marked));
    DeleteMarked(get_, marked);
    return;
  }
  const std::optional<ClipboardText> pasted = clipboardText ? clipboardText() : std::nullopt;
  if (!pasted) return;
  // A character without a plain letter would go in as "?", and a masked
  // field's secret would differ from the one given: the paste is refused.
  for (const rt::UnstorableCharacter& c : pasted->changed) {
    if (c.plain == 0 || masked) outcome.unstorable.push_back(c);
  }
  if (!outcome.unstorable.empty()) {
    outcome.refused = true;
    return;
  }
  const Marking place = pasted->place.value_or(marked);
  if (pasted->text.empty() && pasted->place) {
    if (place.length() > 0) DeleteMarked(get_, place);
    return;
  }
  if (PasteText(get_, pasted->text, place, pasted->place || insertMode(), reading)) {
    outcome.unstorable = pasted->changed;
  } else {
    outcome.refused = true;
  }
}

bool FieldEditor::markingKey(int nKey, bool& setCaret) {
  int pos = get_.Pos();
  Marking& m = marked;
  switch (nKey) {
    case editkey::kShiftRight:
      if (pos < bufferLength()) {
        if (m.start > m.end) std::swap(m.start, m.end);
        if (m.start < m.end && pos == m.start && m.end - m.start > 1) {
          ++m.start;  // the marking shrinks from the left
        } else {
          ++m.end;
        }
        get_.setPos(pos + 1);
      }
      break;
    case editkey::kShiftLeft:
      if (pos > 1) {
        if (m.start > m.end) std::swap(m.start, m.end);
        if (m.start < m.end) {
          if (pos == m.start) --m.start;
          else if (pos >= m.end - 1) --m.end;
        } else if (m.start > 1) {
          --m.start;
        }
        get_.setPos(pos - 1);
      }
      break;
    case editkey::kShiftEnd:
      if (!shiftEnd()) return true;  // nothing to mark: the caret is set as usual
      break;
    case editkey::kShiftHome:
      get_.setPos(1);
      m.start = 1;
      break;
    case editkey::kCtrlA:
      m = Marking{1, bufferLength() + 1};
      get_.setPos(bufferLength());
      break;
    default: return false;
  }
  inFraction_ = false;
  setCaret = false;
  return true;
}

// Marks from the caret to the end of the text (kpmShiftEnd); false when the
// caret already stands there.
bool FieldEditor::shiftEnd() {
  if (get_.Pos() >= static_cast<int>(rt::AllTrim(get_.buffer()).size()) + 1) return false;
  get_.End();
  marked.end = get_.Pos() + (get_.Pos() == bufferLength() ? 1 : 0);
  return true;
}

bool FieldEditor::caretKey(int nKey, Outcome& outcome) {
  switch (nKey) {
    case editkey::kRight:
      if (marked.start > marked.end) get_.setPos(std::max(get_.Pos(), marked.start - 1));
      get_.Right();
      break;
    case editkey::kLeft: get_.Left(); break;
    case editkey::kHome:
      get_.Home();
      outcome.scrollToStart = true;
      break;
    case editkey::kEnd:
      if (get_.Pos() >= static_cast<int>(rt::Trim(get_.buffer()).size()) + 1) return true;
      toEnd();
      break;
    case editkey::kCtrlRight: get_.WordRight(); break;
    case editkey::kCtrlLeft: get_.WordLeft(); break;
    default: return false;
  }
  lCursMoved = true;
  inFraction_ = false;
  return true;
}

// Deleting keys change nothing in a field that is not editable.
bool FieldEditor::deletingKey(int nKey) {
  switch (nKey) {
    case editkey::kBackspace:
    case editkey::kDel:
    case editkey::kCtrlT:
    case editkey::kCtrlY:
    case editkey::kCtrlBackspace: break;
    default: return false;
  }
  if (!editable) return true;
  lCursMoved = true;
  inFraction_ = false;
  switch (nKey) {
    case editkey::kBackspace: hasMarking() ? DeleteMarked(get_, marked) : get_.BackSpace(); break;
    case editkey::kDel: DeleteMarked(get_, marked); break;
    case editkey::kCtrlT: get_.DelWordRight(); break;
    case editkey::kCtrlY: get_.DelEnd(); break;
    default: get_.DelWordLeft(); break;
  }
  return true;
}

// Typing; a field that is not editable takes the character and changes nothing
// (the first key would otherwise clear its number). A marking is typed over in
// every kind of field; without one the first key after the focus came clears a
// number, or a text under "@K", from the caret. A character the picture refuses
// leaves the field as it was, its marking too. A whole number ends at a decimal
// separator: the digits after it would otherwise join the whole part (123.6
// stored as 1236), so they are refused with a tone, as a paste enters only the
// whole part.
bool FieldEditor::typingKey(int nKey, Outcome& outcome, bool& setCaret) {
  if (nKey < 32 || nKey > 255) return false;
  if (!editable) return true;
  if (inFraction_) {
    outcome.refused = true;
    setCaret = false;
    return true;
  }
  const rt::Get before = get_;
  char c = static_cast<char>(nKey);
  const bool insert = insertMode();
  if (hasMarking()) {
    TypeOverMarked(get_, marked, insert);
  } else if (!lCursMoved && (get_.type() == 'N' || contains(cPicture, 'K'))) {
    get_.DelEnd();
  }
  bool negative = false;
  if (get_.type() == 'N' && isDecimalKey(c)) {
    if (get_.decPos() == 0) {
      inFraction_ = true;
      lCursMoved = true;
      return true;
    }
    negative = contains(get_.buffer(), '-');
    std::string text = get_.formatted(currentVal());
    get_.ToDecPos();
    get_.setBuffer(text);
    c = '.';
  }
  const int typedAt = get_.Pos();
  const bool taken = appendsToNumber(insert) ? appendDigit(c) : insert ? get_.Insert(c) : get_.Overstrike(c);
  if (!taken) {
    get_ = before;
    setCaret = false;
    return true;
  }
  if (negative && !contains(get_.buffer(), '-')) {
    get_.setBuffer(rt::PadL("-" + rt::AllTrim(get_.buffer()), bufferLength()));
  }
  outcome.typedIn = true;
  lCursMoved = true;
  if (lAutoTab && kpLen(rt::Trim(get_.buffer())) == bufferLength() && typedAt == bufferLength()) {
    outcome.postTab = true;
  }
  return true;
}

// The point, and the library's decimal separator where the field takes it
// (cEuro "E"). A whole number also ends at the system's separator: under a
// decimal comma "12,5" is twelve and a half, never 125.
bool FieldEditor::isDecimalKey(char c) const {
  if (c == '.' || (reading.cEuro == "E" && contains(decimalKey, c))) return true;
  return get_.decPos() == 0 && contains(reading.systemDecimal, c);
}

bool FieldEditor::hasMarking() const {
  if (marked.length() == 0) return false;
  const bool overwriteCaret = !insertMode() && marked.length() == 1 && marked.low() == get_.Pos();
  return !overwriteCaret;
}

// End goes after the last character typed. Where no place follows it, a
// number or a date puts the caret on that last character instead, so that a
// digit typed then replaces it, except for a whole number in insert mode,
// where the digit is added after it (appendDigit).
void FieldEditor::toEnd() {
  get_.End();
  const char type = get_.type();
  if (get_.Pos() <= bufferLength() || (type != 'N' && type != 'D')) return;
  if (appendsToNumber(insertMode())) return;
  int last = bufferLength();
  while (last >= 1 && (!get_.isPlace(last) || get_.buffer()[last - 1] == ' ')) --last;
  if (last >= 1) get_.setPos(last);
}

bool FieldEditor::appendsToNumber(bool insert) const {
  return insert && get_.type() == 'N' && get_.decPos() == 0 && get_.Pos() > bufferLength();
}

// Adds c after a whole number's last place: the digits move one place left
// when the first place is free, and c takes the last place.
bool FieldEditor::appendDigit(char c) {
  int first = 1;
  while (first <= bufferLength() && !get_.isPlace(first)) ++first;
  int last = bufferLength();
  while (last >= 1 && !get_.isPlace(last)) --last;
  if (first > last || get_.buffer()[first - 1] != ' ') return false;
  get_.setPos(first);
  get_.Delete();
  get_.setPos(last);
  return get_.Overstrike(c);
}

}  // namespace controls
