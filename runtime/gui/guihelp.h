#pragma once
// The program's help: an HTML help file shown in a help window. A help file
// named with another extension ("Varnholt.hlp") is looked for as .html or
// .htm beside it.

#include <string>
#include <utility>

#include "runtime/core/object.h"

namespace rt {

class GuiHelp : public Object {
 public:
  GuiHelp(const Value& owner, std::string helpFile, std::string title);
  ~GuiHelp() override;
  std::string className() const override { return "GuiHelp"; }

  bool create();
  void destroy();
  // Shows the help window at the start of the file. False when no help file was found.
  bool showHelpContents();
  void hide();
  // The HTML file shown, empty when none exists.
  std::string resolvedFile() const;

 private:
  struct Native;
  Value owner_;
  std::string helpFile_;
  std::string title_;
  std::shared_ptr<Native> native_;  // Qt thread only, shared so the end can hand it over
};

// A help label: a help reference id bound to a help object.
class GuiHelpLabel : public Object {
 public:
  explicit GuiHelpLabel(Value refId) : refId_(std::move(refId)) {}
  std::string className() const override { return "GuiHelpLabel"; }

  // Kept for the program's new/create pairs; a label needs no native object.
  bool create() { return true; }
  const Value& refId() const { return refId_; }

  Value helpObject;  // the GuiHelp the label belongs to, NIL when none

 private:
  Value refId_;
};

}  // namespace rt
