#pragma once
// The clipboard, for text. The program makes, opens, uses, closes and
// destroys one per use; only text (format 1) is read and written.

#include <string>
#include <vector>

#include "runtime/core/object.h"
#include "runtime/core/text.h"

namespace rt {

class GuiClipboard : public Object {
 public:
  static constexpr int kText = 1;

  std::string className() const override { return "GuiClipboard"; }

  bool create() { return true; }
  void destroy() {}
  bool open() { return true; }
  bool close() { return true; }

  // The clipboard's text, or NIL when it holds none (or `format` is no text).
  Value getBuffer(int format = kText) const;
  // The clipboard's text, as getBuffer gives it, with every character no
  // Windows-1252 byte holds added to `changed` (see rt::FromQString).
  Value getBuffer(std::vector<UnstorableCharacter>& changed) const;
  // Puts `text` on the clipboard. False for a format other than text.
  bool setBuffer(const std::string& text, int format = kText);
  void clear();
};

}  // namespace rt
