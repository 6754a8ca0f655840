/*
 * Checks the translation between Qt key presses and the integer key codes the runtime uses, in
 * both directions. KeyCode() turns a Qt key, its modifiers and its typed text into a code, and
 * KeyPressOf() turns a code back into a press that must yield the same code again. Codes that
 * stand for no real press, the time-out and the unstorable character, must have no way back. A
 * separate note, left by NoteTypedCharacter() and collected by TakeTypedUnstorable(), carries the
 * typed character that the code alone cannot express.
 */
#include "runtime/gui/bridge/keys_qt.h"

#include <QString>
#include <gtest/gtest.h>

namespace rt::gui {
namespace {

// One press and the code expected for it; the name only labels failures.
struct KeyCase {
  const char* name;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  // The text the press typed, empty where it typed none. Rows with Key_unknown have nothing else
  // to tell them apart: the euro sign gives 128, the arrow kUnstorable.
  QString text;
  int code;
};

TEST(KeyTable, MapsQtKeysToRuntimeCodes) {
  const Qt::KeyboardModifiers none = Qt::NoModifier;
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
  const Qt::KeyboardModifiers alt = Qt::AltModifier;
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
  // On the navigation and function keys a modifier adds a fixed amount: Shift 131072 (End 65571,
  // Shift+End 196643), Alt 262144 (Down 65576, Alt+Down 327720), Ctrl 524288 (Left 65573,
  // Ctrl+Left 589861). Letters differ: Ctrl gives the place in the alphabet (Ctrl+C is 3), and Alt
  // gives 327680 plus the capital's code, so Alt+C is 327680 + 67 = 327747. Shift adds nothing to
  // that, as Alt+Shift+Q, 327680 + 81, shows.
  const KeyCase cases[] = {
      {"Esc", Qt::Key_Escape, none, "\x1b", 27},
      {"Enter", Qt::Key_Return, none, "\r", 13},
      {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", 13},
      {"Tab", Qt::Key_Tab, none, "\t", 9},
      {"Shift+Tab", Qt::Key_Backtab, shift, "", 131081},
      {"Backspace", Qt::Key_Backspace, none, "\b", 8},
      {"Ctrl+Backspace", Qt::Key_Backspace, ctrl, "", 524415},
      {"Space", Qt::Key_Space, none, " ", 32},
      {"a", Qt::Key_A, none, "a", 97},
      {"A", Qt::Key_A, shift, "A", 65},
      {"+", Qt::Key_Plus, shift, "+", 43},
      {"e acute (Windows-1252 233)", Qt::Key_Eacute, none, QString::fromUtf8("\u00e9"), 233},
      {"euro sign (Windows-1252 128)", Qt::Key_unknown, none, QString::fromUtf8("\u20ac"), 128},
      {"no Windows-1252 byte", Qt::Key_unknown, none, QString::fromUtf8("\u4e2d"), key::kUnstorable},
      {"an arrow", Qt::Key_unknown, none, QString::fromUtf8("\u2192"), key::kUnstorable},
      {"beyond 16 bits", Qt::Key_unknown, none, QString::fromUtf8("\U0001F41F"), key::kUnstorable},
      {"a with a macron: its plain letter", Qt::Key_unknown, none, QString::fromUtf8("\u0101"), 97},
      {"capital O with a macron", Qt::Key_unknown, shift, QString::fromUtf8("\u014c"), 79},
      {"PgUp", Qt::Key_PageUp, none, "", 65569},
      {"PgDn", Qt::Key_PageDown, none, "", 65570},
      {"End", Qt::Key_End, none, "", 65571},
      {"Home", Qt::Key_Home, none, "", 65572},
      {"Left", Qt::Key_Left, none, "", 65573},
      {"Up", Qt::Key_Up, none, "", 65574},
      {"Right", Qt::Key_Right, none, "", 65575},
      {"Down", Qt::Key_Down, none, "", 65576},
      {"Ins", Qt::Key_Insert, none, "", 65581},
      {"Del", Qt::Key_Delete, none, "", 65582},
      {"F1", Qt::Key_F1, none, "", 65648},
      {"F8", Qt::Key_F8, none, "", 65655},
      {"F10", Qt::Key_F10, none, "", 65657},
      {"Shift+End", Qt::Key_End, shift, "", 196643},
      {"Shift+Home", Qt::Key_Home, shift, "", 196644},
      {"Shift+Left", Qt::Key_Left, shift, "", 196645},
      {"Shift+Right", Qt::Key_Right, shift, "", 196647},
      {"Ctrl+Left", Qt::Key_Left, ctrl, "", 589861},
      {"Ctrl+Right", Qt::Key_Right, ctrl, "", 589863},
      {"Ctrl+PgUp", Qt::Key_PageUp, ctrl, "", 589857},
      {"Ctrl+PgDn", Qt::Key_PageDown, ctrl, "", 589858},
      {"Ctrl+F6", Qt::Key_F6, ctrl, "", 589941},
      {"Alt+Down", Qt::Key_Down, alt, "", 327720},
      {"Alt+F1", Qt::Key_F1, alt, "", 327792},
      {"Alt+F12", Qt::Key_F12, alt, "", 327803},
      {"Alt+C", Qt::Key_C, alt, "c", 327747},
      {"Alt+Shift+Q", Qt::Key_Q, alt | shift, "Q", 327761},
      {"Ctrl+A", Qt::Key_A, ctrl, "\x01", 1},
      {"Ctrl+C", Qt::Key_C, ctrl, "\x03", 3},
      {"Ctrl+U", Qt::Key_U, ctrl, "\x15", 21},
      {"Ctrl+Y", Qt::Key_Y, ctrl, "\x19", 25},
      {"comma", Qt::Key_Comma, none, ",", 44},
      {"period", Qt::Key_Period, none, ".", 46},
      {"Ctrl+comma", Qt::Key_Comma, ctrl, "", 590012},
      {"Ctrl+period", Qt::Key_Period, ctrl, "", 590014},
      {"Shift+Up", Qt::Key_Up, shift, "", 196646},
      {"Shift+Down", Qt::Key_Down, shift, "", 196648},
      {"Ctrl+Up", Qt::Key_Up, ctrl, "", 589862},
      {"Ctrl+Home", Qt::Key_Home, ctrl, "", 589860},
      {"Ctrl+End", Qt::Key_End, ctrl, "", 589859},
      {"Ctrl+S", Qt::Key_S, ctrl, "\x13", 19},
      {"Ctrl+W", Qt::Key_W, ctrl, "\x17", 23},
      {"Alt+Z", Qt::Key_Z, alt, "z", 327770},
      {"F5", Qt::Key_F5, none, "", 65652},
      {"Shift alone", Qt::Key_Shift, shift, "", 0},
      {"Ctrl alone", Qt::Key_Control, ctrl, "", 0},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(KeyCode(c.qtKey, c.modifiers, c.text), c.code) << c.name;
    // A modifier pressed alone (0) and a character without a byte name no key that could be handed
    // back.
    if (c.code == 0 || c.code == key::kUnstorable) continue;
    std::optional<KeyPress> press = KeyPressOf(c.code);  // handed back to a native control
    // Stops the test here, since the next line dereferences the press.
    ASSERT_TRUE(press.has_value()) << c.name;
    // Compares codes, not presses, because several presses can share a code: Return and keypad
    // Enter both give 13, and only one of them can come back.
    EXPECT_EQ(KeyCode(press->key, press->modifiers, press->text), c.code) << c.name << " handed back";
  }
}

TEST(KeyTable, PseudoKeysAreNoKeyAnyPressGives) {
  // Every press of a key with or without modifiers, none may give the time-out code.
  for (int qtKey : {int(Qt::Key_Escape), int(Qt::Key_F1), int(Qt::Key_A), int(Qt::Key_PageDown)})
    for (auto m : {Qt::NoModifier, Qt::ShiftModifier, Qt::AltModifier, Qt::ControlModifier})
      EXPECT_NE(KeyCode(qtKey, m, ""), key::pseudo::kTimeOut);
  EXPECT_FALSE(IsCharacterKey(key::pseudo::kTimeOut));
  EXPECT_FALSE(KeyPressOf(key::pseudo::kTimeOut).has_value()) << "no press gives it back";
  // A character no byte holds reaches no native control as any key.
  EXPECT_FALSE(IsCharacterKey(key::kUnstorable));
  EXPECT_FALSE(KeyPressOf(key::kUnstorable).has_value());
}

// The character typed for a key is the thread's to take once, for that key only.
TEST(KeyTable, ACharacterNoByteHoldsIsNotedForItsKeyAlone) {
  // The code for this letter is the plain a's 97, as in the table above, so only the note still
  // knows about the macron.
  NoteTypedCharacter(97, QString::fromUtf8("\u0101"));
  // Asking for the wrong key must also leave the note in place, or the next line would find
  // nothing.
  EXPECT_FALSE(TakeTypedUnstorable(98).has_value()) << "another key";
  // The typed character, its plain letter, and the combining macron that joins the two.
  EXPECT_EQ(TakeTypedUnstorable(97), (UnstorableCharacter{0x0101, 'a', 0x0304}));
  EXPECT_FALSE(TakeTypedUnstorable(97).has_value()) << "taken once";
  // This note is deliberately not taken, so that the next one has something to replace.
  NoteTypedCharacter(key::kUnstorable, QString::fromUtf8("\u2192"));
  NoteTypedCharacter(97, "a");
  EXPECT_FALSE(TakeTypedUnstorable(key::kUnstorable).has_value()) << "the next key's note replaces it";
  EXPECT_FALSE(TakeTypedUnstorable(97).has_value()) << "a plain a";
}

}  // namespace
}  // namespace rt::gui
