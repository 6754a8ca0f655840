#pragma once
// The runtime's key codes (the table from Qt keys is in keys_qt.h).
// Characters keep their Windows-1252 codes (32-255), control characters their
// ASCII codes; other keys are 65536 + their virtual-key number; Shift, Alt and
// Ctrl add 131072, 262144 and 524288. A key reaches handlers as a Value:
// the program also posts fractional pseudo-keys (10015.76, 1001.5), which
// must arrive whole.

#include <optional>
#include <string>
#include <vector>

#include "runtime/core/text.h"
#include "runtime/core/value.h"

namespace rt::gui::key {

constexpr int kShift = 131072;
constexpr int kAlt = 262144;
constexpr int kCtrl = 524288;
constexpr int kVirtual = 65536;  // base of keys that are no characters

constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kSpace = 32;
constexpr int kPgUp = 65569;
constexpr int kPgDn = 65570;
constexpr int kEnd = 65571;
constexpr int kHome = 65572;
constexpr int kLeft = 65573;
constexpr int kUp = 65574;
constexpr int kRight = 65575;
constexpr int kDown = 65576;
constexpr int kIns = 65581;
constexpr int kDel = 65582;
constexpr int kF1 = 65648;  // F2..F12 follow
constexpr int kShiftTab = kShift + kTab;
constexpr int kCtrlBackspace = kCtrl + 127;
constexpr int kAltLetter = kAlt + kVirtual;  // + the upper-case letter or digit
constexpr int kCtrlComma = 590012;
constexpr int kCtrlPeriod = 590014;
// A character typed that no Windows-1252 byte holds and that has no plain
// letter (an arrow, a letter of another script): what was typed is
// TakeTypedUnstorable's. No key hands it back to a native control.
constexpr int kUnstorable = kVirtual + 0xFF;

// Pseudo-keys: numbers posted as keyboard events that no key press produces.
namespace pseudo {
constexpr int kTimeOut = 10009;  // a data-entry window's inactivity time-out
}  // namespace pseudo

}  // namespace rt::gui::key

namespace rt::gui {

// The code of `key` when it is a whole number, else 0: a fractional
// pseudo-key matches no key constant.
int WholeKey(const Value& key);

// True for codes that stand for a typed character (32-255), which edit
// controls insert themselves.
inline bool IsCharacterKey(int code) { return code >= 32 && code <= 255; }

// The character the user typed for the key `code` the running thread
// handles, when no Windows-1252 byte holds it: the key is its plain letter's
// (a for a with a macron) or key::kUnstorable. Empty for any other key, and
// once taken.
std::optional<UnstorableCharacter> TakeTypedUnstorable(int code);

// Where text brought without a key goes in its edit: the characters it
// replaces (none for a drop, which goes between two), counted from the
// program's caret (an input method's replacement, which the method counts
// from the caret it knows) or from the text's start (a drop's point).
struct TextPlace {
  int from = 0;            // from the caret: an offset; else a position from 1
  int length = 0;          // the characters replaced
  bool fromCaret = false;
};

// Text a paste brings from elsewhere than the clipboard: the selection a
// middle click pastes, text dropped on an edit, an input method's commit of
// more than one character or one that replaces text. The program gets it as
// the key Ctrl+V, which pastes `text` in place of the clipboard's: inserted
// at `place` (never over the characters after it, whatever the insert mode),
// else as the clipboard's text would be.
struct BroughtText {
  std::string text;  // Windows-1252, as rt::FromQString gives it
  std::vector<UnstorableCharacter> changed;  // the characters no byte holds, as they came
  std::optional<TextPlace> place;
};
// The text the paste key `code` the running thread handles brings, when it
// brings any; empty for any other key, and once taken.
std::optional<BroughtText> TakeBroughtText(int code);

}  // namespace rt::gui
