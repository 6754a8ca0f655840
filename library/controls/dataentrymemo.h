#pragma once
// KPCDEMLE: a multi-line text field (memo) of a data-entry window. The text
// is the multi-line edit's: Enter, Esc, PgDn, the arrows and typing go to it.
// Of the window's field protocol it keeps the ring for Tab and Shift+Tab
// (whatever the window's lTabOn), the valid and when blocks, hot keys that
// never end a key's handling, Ins with the window's bInsKey, the help text
// and three colour pairs. A click gives the focus with the pseudo-key
// kClickKey and then reaches the edit.

#include <memory>
#include <string>

#include "library/controls/dataentryprotocol.h"
#include "library/controls/multilineedit.h"
#include "runtime/core/value.h"

// kpDEmle's arguments, NIL taking the defaults named (the edit's own through kpcMle).
struct DEmleArgs {
  MleArgs edit;        // place, size, parent and the edit's options; lEdit false by default
  rt::Value bDataLink; // the text it shows and sets
  kpcDEwinPtr oDlg;    // the window that owns the memo
  rt::Value bValid;    // NIL
  rt::Value bWhen;     // NIL
  rt::Value aViewClr;  // {16777216, -2}; a number: the background alone
  rt::Value aHiLiteClr;  // {16777216, -47}
  rt::Value aEdtClr;     // {16777216, -47}
};

class kpcDEmle : public kpcMle, public DataEntryMember {
 public:
  // Sets the memo up from args, not yet created (kpDEmle creates it).
  explicit kpcDEmle(const DEmleArgs& args);
  std::string className() const override { return "kpcDEmle"; }

  rt::Value aEdtClr;     // colours while editable and not focused
  rt::Value aHiLiteClr;  // colours while focused
  rt::Value aViewClr;    // colours while not editable
  rt::Value cOriginal;   // the text when editing began, set by the window
  std::weak_ptr<rt::Object> oParentDlg;  // the window (it holds its fields)

  // The view or the edit pair by `editable`, then the edit's own configure.
  void configure();

  void keyboard(const rt::Value& key) override;
  void ReceiveFocus(double nKey, const rt::Value& aPos = {}) { receiveFocus(nKey, aPos); }
  // Focus gained (kpGetSet) and lost.
  void setInputFocus() override;
  void killInputFocus() override;
  void lbDown(rt::gui::Point pos) override;

  std::shared_ptr<kpcDEwin> parentDlg() const override;
  rt::gui::Window& control() override { return *this; }

 protected:
  Arrival arrive(double nKey, const rt::Value& aPos) override;
  // destroy() clears the field's members.
  void released() override;
  // The edit pair comes back before Tab posts a save.
  void leave() override;

 private:
  // Tab and Shift+Tab along the ring, Ins; false for a key the edit takes.
  bool protocolKey(int nKey);
  // Hands a press to the edit.
  void pressEdit(const rt::Value& aPos);
};

using kpcDEmlePtr = std::shared_ptr<kpcDEmle>;

// Makes the memo and creates it.
kpcDEmlePtr kpDEmle(const DEmleArgs& args);
