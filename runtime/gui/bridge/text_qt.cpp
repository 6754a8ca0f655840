/*
 * Converts a caption to Qt text, then rewrites its marks.
 */
#include "runtime/gui/bridge/text_qt.h"

namespace rt::gui {

QString MnemonicCaption(std::string_view cp1252) {
  QString text = ToQString(cp1252);
  // Done first, or the hot key's own "&" would be doubled too.
  text.replace("&", "&&");
  int tilde = text.indexOf('~');
  if (tilde >= 0) text.replace(tilde, 1, "&");
  return text;
}

}  // namespace rt::gui
