/*
 * Translates Qt key presses into the runtime's key codes and back, and carries along what a code
 * alone cannot hold. KeyCode tries the tables first, then letters with Alt or Ctrl, and the typed
 * text last; KeyPressOf undoes this from the same tables, so a new table entry works in both
 * directions. The two thread-local notes are set before a key is handled and taken by whoever
 * handles it, matched by the key's code.
 */
#include "runtime/gui/bridge/keys_qt.h"

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/graphics/text_qt.h"

namespace rt::gui {
namespace {

// Qt keys that are no characters, with their virtual-key numbers.
struct VirtualKey {
  int qtKey;
  int vk;
};
constexpr VirtualKey kVirtualKeys[] = {
    {Qt::Key_PageUp, 0x21}, {Qt::Key_PageDown, 0x22}, {Qt::Key_End, 0x23},
    {Qt::Key_Home, 0x24},   {Qt::Key_Left, 0x25},     {Qt::Key_Up, 0x26},
    {Qt::Key_Right, 0x27},  {Qt::Key_Down, 0x28},     {Qt::Key_Insert, 0x2D},
    {Qt::Key_Delete, 0x2E}, {Qt::Key_F1, 0x70},       {Qt::Key_F2, 0x71},
    {Qt::Key_F3, 0x72},     {Qt::Key_F4, 0x73},       {Qt::Key_F5, 0x74},
    {Qt::Key_F6, 0x75},     {Qt::Key_F7, 0x76},       {Qt::Key_F8, 0x77},
    {Qt::Key_F9, 0x78},     {Qt::Key_F10, 0x79},      {Qt::Key_F11, 0x7A},
    {Qt::Key_F12, 0x7B},
};

// Punctuation keys, with their virtual-key numbers: they give a character
// alone and a key code with Ctrl or Alt (Ctrl+comma 590012).
constexpr VirtualKey kPunctuationKeys[] = {
    {Qt::Key_Comma, 0xBC}, {Qt::Key_Period, 0xBE},
};

// Keys with an ASCII control code.
struct ControlKey {
  int qtKey;
  int code;
};
// KeyPressOf takes the first entry with a given code, so order matters: 9 gives Tab rather than
// Backtab, 13 gives Return rather than the keypad's Enter.
constexpr ControlKey kControlKeys[] = {
    {Qt::Key_Backspace, key::kBackspace}, {Qt::Key_Tab, key::kTab},
    {Qt::Key_Backtab, key::kTab},         {Qt::Key_Return, key::kEnter},
    {Qt::Key_Enter, key::kEnter},         {Qt::Key_Escape, key::kEsc},
};

// Callers pass withShift false when they work out Shift themselves, as KeyCode does for the
// control keys.
int modifierBits(Qt::KeyboardModifiers m, bool withShift) {
  return (withShift && (m & Qt::ShiftModifier) ? key::kShift : 0) +
         (m & Qt::AltModifier ? key::kAlt : 0) + (m & Qt::ControlModifier ? key::kCtrl : 0);
}

// 0 can stand for "not in the table" because a code found here is at least 65536.
template <std::size_t N>
int virtualCode(const VirtualKey (&table)[N], int qtKey) {
  for (const VirtualKey& k : table)
    if (k.qtKey == qtKey) return key::kVirtual + k.vk;
  return 0;
}

int controlCode(int qtKey) {
  for (const ControlKey& k : kControlKeys)
    if (k.qtKey == qtKey) return k.code;
  return 0;
}

bool isLetterOrDigit(int qtKey) {
  return (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9);
}

// The code of the one character of `text`: its Windows-1252 byte, else its
// plain letter's, else kUnstorable; 0 for no text or more than one character.
int characterCode(const QString& text) {
  if (text.isEmpty()) return 0;
  std::vector<UnstorableCharacter> changed;
  const std::string bytes = FromQString(text, &changed);
  if (bytes.size() != 1) return 0;
  // A character with a plain letter has already become that letter's byte, so only one without any
  // ends up as kUnstorable.
  if (!changed.empty() && changed.front().plain == 0) return key::kUnstorable;
  return static_cast<unsigned char>(bytes[0]);
}

// The character typed for the key the thread is about to handle, with its
// code, when no Windows-1252 byte holds it.
struct TypedUnstorable {
  int code;
  UnstorableCharacter character;
};
thread_local std::optional<TypedUnstorable> tTypedUnstorable;

// The text the paste key the thread is about to handle brings, with its code.
struct NotedBroughtText {
  int code;
  BroughtText text;
};
thread_local std::optional<NotedBroughtText> tBroughtText;

}  // namespace

int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
  // Shift+PageUp: 65536 + 33 + 131072 = 196641.
  if (int vk = virtualCode(kVirtualKeys, qtKey)) return vk + modifierBits(modifiers, true);
  bool ctrl = modifiers & Qt::ControlModifier;
  bool alt = modifiers & Qt::AltModifier;
  // Without Ctrl or Alt a comma falls through to its text and gives 44.
  if (ctrl || alt)
    if (int vk = virtualCode(kPunctuationKeys, qtKey)) return vk + modifierBits(modifiers, true);
  if (int control = controlCode(qtKey)) {
    // Ctrl+Backspace has a code of its own, 524288 + 127, not 8 plus the Ctrl bit; Shift or Alt
    // held as well is dropped.
    if (qtKey == Qt::Key_Backspace && ctrl) return key::kCtrlBackspace;
    // Backtab counts as shifted even when the modifiers don't say so, so it yields kShiftTab
    // either way.
    bool shift = (modifiers & Qt::ShiftModifier) || qtKey == Qt::Key_Backtab;
    return control + (shift ? key::kShift : 0) + modifierBits(modifiers, false);
  }
  // Alt+A: 262144 + 65536 + 65 = 327745. Tested before Ctrl, so with both held the Alt code wins
  // and the Ctrl bit is left out.
  if (alt && isLetterOrDigit(qtKey)) return key::kAltLetter + qtKey;  // Qt letter keys are upper case
  if (ctrl && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey - Qt::Key_A + 1;
  if (!ctrl && !alt) return characterCode(text);
  // Ctrl with a digit, for instance, has no code.
  return 0;
}

namespace {

int qtKeyOfVirtual(int vk) {
  for (const VirtualKey& k : kVirtualKeys)
    if (k.vk == vk) return k.qtKey;
  for (const VirtualKey& k : kPunctuationKeys)
    if (k.vk == vk) return k.qtKey;
  bool letterOrDigit = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
  return letterOrDigit ? vk : 0;  // Qt's letter and digit keys are their upper-case codes
}

Qt::KeyboardModifiers modifiersOf(int code) {
  Qt::KeyboardModifiers m;
  if (code & key::kShift) m |= Qt::ShiftModifier;
  if (code & key::kAlt) m |= Qt::AltModifier;
  if (code & key::kCtrl) m |= Qt::ControlModifier;
  return m;
}

}  // namespace

std::optional<KeyPress> KeyPressOf(int code) {
  if (code <= 0) return std::nullopt;
  // Strips the virtual and modifier bits: 196641 leaves 33, which the table turns back into
  // PageUp, with Shift read from the bits.
  int plain = code & (key::kVirtual - 1);
  Qt::KeyboardModifiers modifiers = modifiersOf(code);
  if (code & key::kVirtual) {
    int qtKey = qtKeyOfVirtual(plain);
    // kUnstorable ends here too, as no key has the number 0xFF.
    if (qtKey == 0) return std::nullopt;
    return KeyPress{qtKey, modifiers, QString()};
  }
  // Must come before the general cases: 127 is in no table, and with the Ctrl bit set the code
  // would be turned away below.
  if (code == key::kCtrlBackspace) return KeyPress{Qt::Key_Backspace, Qt::ControlModifier, QString()};
  if (code == key::kShiftTab) return KeyPress{Qt::Key_Backtab, Qt::ShiftModifier, QString()};
  // Runs before the Ctrl+letter case, so 8, 9 and 13 come back as Backspace, Tab and Return, not
  // as Ctrl with a letter.
  for (const ControlKey& k : kControlKeys)
    if (k.code == plain) return KeyPress{k.qtKey, modifiers, modifiers ? QString() : QString(QChar(plain))};
  if (modifiers != Qt::NoModifier || plain > 255) return std::nullopt;
  if (plain < 32) return KeyPress{Qt::Key_A + plain - 1, Qt::ControlModifier, QString(QChar(plain))};
  QString text = ToQString(std::string(1, static_cast<char>(plain)));
  bool letter = (plain >= 'a' && plain <= 'z') || (plain >= 'A' && plain <= 'Z');
  // Clearing bit 0x20 makes a letter upper case, 97 to 65, as Qt numbers its letter keys. The key
  // matters little to the round trip, since KeyCode reads a plain character from the text.
  int qtKey = letter ? (plain & ~0x20) : text.at(0).toUpper().unicode();
  return KeyPress{qtKey, (plain >= 'A' && plain <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier, text};
}

void NoteTypedCharacter(int code, const QString& text) {
  // Reset before any return, so a note left untaken can't be mistaken for a later key's character.
  tTypedUnstorable.reset();
  if (!IsCharacterKey(code) && code != key::kUnstorable) return;
  std::vector<UnstorableCharacter> changed;
  FromQString(text, &changed);
  if (changed.size() == 1) tTypedUnstorable = TypedUnstorable{code, changed.front()};
}

std::optional<UnstorableCharacter> TakeTypedUnstorable(int code) {
  // A call with another code leaves the note in place for the key it belongs to.
  if (!tTypedUnstorable || tTypedUnstorable->code != code) return std::nullopt;
  const UnstorableCharacter character = tTypedUnstorable->character;
  tTypedUnstorable.reset();
  return character;
}

void NoteBroughtText(int code, const std::optional<QString>& brought, const std::optional<TextPlace>& place) {
  tBroughtText.reset();
  // Only a missing text leaves no note; an empty one is still noted as brought.
  if (!brought) return;
  BroughtText text;
  text.text = FromQString(*brought, &text.changed);
  text.place = place;
  tBroughtText = NotedBroughtText{code, std::move(text)};
}

std::optional<BroughtText> TakeBroughtText(int code) {
  if (!tBroughtText || tBroughtText->code != code) return std::nullopt;
  // Empties the note while reading it, so a second call for the same key gets nothing.
  return std::exchange(tBroughtText, std::nullopt)->text;
}

int WholeKey(const Value& key) {
  if (!key.isNumber()) return 0;
  const double code = key.num();
  // 10015.76 truncates to 10015, differs from the original and gives 0; 13.0 survives the
  // comparison and gives 13.
  return code == static_cast<double>(static_cast<int>(code)) ? static_cast<int>(code) : 0;
}

}  // namespace rt::gui
