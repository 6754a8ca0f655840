/*
 * Reads and writes clipboard text by running each access to QApplication's clipboard through
 * CallOnQt(), while the conversions to and from Windows-1252 stay in the calling code. Formats
 * other than text are turned down before the clipboard is touched.
 */
#include "runtime/gui/guiclipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include "runtime/gui/bridge/qtcall.h"
#include "runtime/gui/bridge/text_qt.h"

namespace rt {

Value GuiClipboard::getBuffer(int format) const {
  if (format != kText) return Value();
  // The list of changed characters is dropped here; callers who need it use the other overload.
  std::vector<UnstorableCharacter> changed;
  return getBuffer(changed);
}

Value GuiClipboard::getBuffer(std::vector<UnstorableCharacter>& changed) const {
  auto text = gui::CallOnQt([] {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data != nullptr && data->hasText() ? std::optional<QString>(data->text()) : std::nullopt;
  });
  return text ? Value(gui::FromQString(*text, &changed)) : Value();
}

bool GuiClipboard::setBuffer(const std::string& text, int format) {
  if (format != kText) return false;
  gui::CallOnQt([shown = gui::ToQString(text)] { QApplication::clipboard()->setText(shown); });
  return true;
}

void GuiClipboard::clear() {
  gui::CallOnQt([] { QApplication::clipboard()->clear(); });
}

}  // namespace rt
