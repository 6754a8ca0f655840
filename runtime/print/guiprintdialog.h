// The print dialog: shown modally, it answers with a printer opened and
// configured as the user chose, or with nothing when the user cancels. The
// dialog itself sits behind a small interface so that tests can answer it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "runtime/core/object.h"

namespace rt {

class GuiPrinter;

namespace print {

// What the dialog proposes and what the user chose (texts Windows-1252).
struct PrintChoice {
  std::string printer;    // a name of InstalledPrinters()
  int copies = 1;
  int orientation = 1;    // 1 portrait, 2 landscape
  bool collate = false;
  std::string printFile;  // not empty: print to this file
};

class PrintDialogBackend {
 public:
  virtual ~PrintDialogBackend() = default;
  // Shows the dialog with `proposal` filled in and waits for the user:
  // the choice, or nothing on cancel. Called from a runtime thread.
  virtual std::optional<PrintChoice> ask(const PrintChoice& proposal) = 0;
};

// Replaces the dialog; null restores the Qt print dialog.
void SetPrintDialogBackend(std::shared_ptr<PrintDialogBackend> backend);

}  // namespace print

class GuiPrintDialog : public Object {
 public:
  std::string className() const override { return "GuiPrintDialog"; }
  bool create() { return true; }
  void destroy() {}

  // Shows the dialog modally, proposing the settings of `printer` (or of
  // the default printer). Returns a new printer opened on the chosen
  // printer with the chosen settings, or null when the user cancelled or
  // the chosen printer cannot be opened.
  std::shared_ptr<GuiPrinter> display(const std::shared_ptr<GuiPrinter>& printer = nullptr);
};

}  // namespace rt
