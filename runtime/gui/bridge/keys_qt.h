// The one table that maps Qt keys to the runtime's key codes. Runtime only.
#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

#include "runtime/gui/bridge/keys.h"

namespace rt::gui {

// The runtime key code of a Qt key press, or 0 when it has none (a modifier
// pressed alone, a character outside Windows-1252). `text` is the text the
// press produced.
int KeyCode(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace rt::gui
