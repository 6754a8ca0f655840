// The one table that maps Qt keys to the runtime's key codes. Runtime only.
#pragma once

#include <QString>
#include <QtCore/qnamespace.h>
#include <optional>

#include "runtime/gui/bridge/keys.h"

namespace rt::gui {

// The runtime key code of a Qt key press, or 0 when it has none (a modifier
// pressed alone). `text` is the text the press produced; a character outside
// Windows-1252 gives its plain letter's code (a for a with a macron), or
// key::kUnstorable when it has none.
int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// Notes, for the running thread, the character typed as `text` for the key
// `code` it is about to handle, when no Windows-1252 byte holds it (see
// TakeTypedUnstorable); forgets the one noted before.
void NoteTypedCharacter(int code, const QString& text);
// Notes, for the running thread, the text `brought` that the paste key
// `code` it is about to handle pastes (see TakeBroughtText); forgets the
// one noted before.
void NoteBroughtText(int code, const std::optional<QString>& brought, const std::optional<TextPlace>& place);

// A Qt key press that gives `code`, for handing a key back to a native
// control: KeyCode(press.key, press.modifiers, press.text) == code. Empty for
// codes no key gives (pseudo-keys).
struct KeyPress {
  int key = 0;
  Qt::KeyboardModifiers modifiers;
  QString text;
};
std::optional<KeyPress> KeyPressOf(int code);

}  // namespace rt::gui
