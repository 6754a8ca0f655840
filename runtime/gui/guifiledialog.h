#pragma once
// The file-open dialog. The calling runtime thread waits for the user's
// choice; the Qt thread keeps running meanwhile.

#include <string>

#include "runtime/core/object.h"

namespace rt {

class GuiFileDialog : public Object {
 public:
  // `parent`: the window the dialog is centred on (NIL: the desktop).
  explicit GuiFileDialog(const Value& parent = Value()) : parent_(parent) {}
  std::string className() const override { return "GuiFileDialog"; }

  // Set before open().
  std::string title = "Open";
  // Filters as {{"Description", "*.csv"}, ...}; NIL for all files.
  Value fileFilters;
  std::string defExtension;

  bool create() { return true; }
  void destroy() {}

  // Shows the dialog with `defaultName` ("*.csv" or a file name, possibly
  // with a folder). Returns the chosen full path, or with `multiple` an array
  // of full paths; NIL when the user cancels, or the program's end closes it
  // (QuitPending).
  Value open(const std::string& defaultName = "", bool multiple = false);

 private:
  Value parent_;
};

}  // namespace rt
