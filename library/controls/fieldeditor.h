#pragma once
// The editing keys of the library's single-line fields, apart from any window:
// each key edits the field's engine, its marking and caret, and keeps the
// field's `changed` flag in step. The field's Keyboard hands a key here after
// its own protocol keys; the field then shows the engine's buffer and the
// marking, and acts on the outcome (auto-tab, a tone, the insert-key block,
// or the runtime edit's own handling of a key that no rule took).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/controls/getvalue.h"
#include "library/controls/markedtext.h"
#include "runtime/core/get.h"
#include "runtime/core/text.h"
#include "runtime/core/value.h"
#include "runtime/gui/bridge/keys.h"

namespace controls {

// The key codes the editing rules name: the runtime's, and the control
// characters and combinations it has no name for.
namespace editkey {
using rt::gui::key::kBackspace;
using rt::gui::key::kCtrlBackspace;
using rt::gui::key::kDel;
using rt::gui::key::kEnd;
using rt::gui::key::kHome;
using rt::gui::key::kIns;
using rt::gui::key::kLeft;
using rt::gui::key::kRight;
constexpr int kCtrlA = 1;
constexpr int kCtrlC = 3;
constexpr int kCtrlT = 20;
constexpr int kCtrlU = 21;
constexpr int kCtrlV = 22;
constexpr int kCtrlX = 24;
constexpr int kCtrlY = 25;
constexpr int kPlus = '+';
constexpr int kMinus = '-';
constexpr int kF8 = rt::gui::key::kF1 + 7;
constexpr int kShiftEnd = rt::gui::key::kShift + kEnd;
constexpr int kShiftHome = rt::gui::key::kShift + kHome;
constexpr int kShiftLeft = rt::gui::key::kShift + kLeft;
constexpr int kShiftRight = rt::gui::key::kShift + kRight;
constexpr int kCtrlLeft = rt::gui::key::kCtrl + kLeft;
constexpr int kCtrlRight = rt::gui::key::kCtrl + kRight;
}  // namespace editkey

class FieldEditor {
 public:
  // The free-standing field renews `cOriginal` on a date key and copies the
  // marking as shown; the data-entry field keeps `cOriginal` and copies
  // without the picture's literals (both cut without them).
  enum class Kind { FreeStanding, DataEntry };

  // What the field does after a key.
  struct Outcome {
    bool handled = true;         // false: no rule took the key
    bool postTab = false;        // the last place was typed into a full field (auto-tab)
    bool insertToggled = false;  // Ins switched insert mode (SET 29)
    bool refused = false;        // a paste, or a whole number's fraction, was refused: sound a tone
    bool scrollToStart = false;  // Home: show the text from its first character
    bool typedIn = false;        // the character typed went into the text
    // The pasted characters no Windows-1252 byte holds: put in as their
    // plain letters, or (those without one) the reason the paste was refused.
    std::vector<rt::UnstorableCharacter> unstorable;
  };

  // The clipboard's text, with the characters that no Windows-1252 byte
  // holds (each a plain letter or "?" in `text`). Text brought without the
  // clipboard (a drop, an input method's replacement) may have a place of
  // its own: it goes in there in place of the characters marked, inserted
  // whatever the insert mode (empty, it deletes them).
  struct ClipboardText {
    std::string text;
    std::vector<rt::UnstorableCharacter> changed;
    std::optional<Marking> place;
  };

  // REQUIRES: `get` has the focus and outlives the editor.
  FieldEditor(rt::Get& get, Kind kind);

  // Settings, copied from the field's members.
  bool editable = true;
  bool masked = false;             // the text is unreadable: no copy or cut, no character changed
  std::string cPicture;            // the picture given at creation
  std::string decimalKey = ".";    // kpDecSep(): also the decimal point when cEuro is "E"
  NumberReading reading;           // cEuro, buffer length, system separator
  int nDatekey = editkey::kF8;     // fills a date field with today's date
  int nIncrDays = 1;               // days added or taken by "+" and "-"
  bool lAutoTab = false;
  std::function<void(const std::string&)> copyToClipboard;
  std::function<std::optional<ClipboardText>()> clipboardText;

  // State the field reads and sets (its focus step calls focusArrived, its
  // edit start sets cOriginal).
  Marking marked;           // as the edit shows it
  bool lCursMoved = false;  // a caret, deleting or typed key since the focus came
  std::string cOriginal;    // the text when editing began
  bool changed = false;     // the buffer differs from cOriginal

  // The focus came to the field: the next typed key clears a number.
  void focusArrived();
  // One editing key, then the completion: `changed` and, unless the key set
  // it, the marking at the caret ({Pos, Pos} inserting, {Pos, Pos + 1} not).
  Outcome key(int nKey);
  // The field's value typed (currentVal).
  rt::Value currentVal() const;
  // Shows `value` formatted by the engine's picture; the free-standing field
  // also makes it cOriginal unless keepOriginal.
  void setData(const rt::Value& value, bool keepOriginal = false);

 private:
  int bufferLength() const { return static_cast<int>(get_.buffer().size()); }
  // Each key rule returns whether it took the key.
  bool dateKey(int nKey);
  bool commandKey(int nKey, Outcome& outcome);
  void clipboardKey(int nKey, Outcome& outcome);
  bool markingKey(int nKey, bool& setCaret);
  bool shiftEnd();
  bool caretKey(int nKey, Outcome& outcome);
  bool deletingKey(int nKey);
  bool typingKey(int nKey, Outcome& outcome, bool& setCaret);
  // True when c starts a number's fraction in this field.
  bool isDecimalKey(char c) const;
  // True when text is marked: more than the one character that marks the
  // caret in overwrite mode.
  bool hasMarking() const;
  void toEnd();
  // Insert mode with the caret after a whole number's last place.
  bool appendsToNumber(bool insert) const;
  bool appendDigit(char c);
  void copy(const std::string& text);  // to the clipboard, unless empty
  void markCaret();  // the marking at the caret, by insert mode

  rt::Get& get_;
  Kind kind_;
  // A decimal separator was typed into a whole number: what follows is a
  // fraction the field cannot hold, refused until the caret moves or a
  // deleting key.
  bool inFraction_ = false;
};

}  // namespace controls
