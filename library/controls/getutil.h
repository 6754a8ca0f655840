#pragma once
// KPCGETUTIL: the base of the library's single-line entry fields (the
// data-entry field, the free-standing field, the grid's cell editor). A
// runtime single-line edit that takes every key itself (autoKeyboard off):
// the field edits its text in an edit engine (subget) through one
// FieldEditor, and shows the engine's buffer and marking in the edit. The
// base holds the state the fields share, the typed reading of the text, the
// masked display and the right-click edit menu.

#include <memory>
#include <optional>
#include <string>

#include "library/controls/fieldeditor.h"
#include "library/controls/getvalue.h"
#include "library/controls/subget.h"
#include "library/controls/tooltipprotocol.h"
#include "runtime/core/value.h"
#include "runtime/gui/controls/guisle.h"

class kpcGetUtil : public TipControl<rt::GuiSle> {
 public:
  // GuiSle's arguments (parent, owner, pos, size, presParams, visible).
  using TipControl::TipControl;
  std::string className() const override { return "kpcGetUtil"; }

  // Shared state; each field class sets what it uses. cOriginal, lCursMoved,
  // the marking and `changed` live in `editor` once the engine runs.
  std::string cPicture;       // the picture given at creation
  std::string cEuro = " ";    // "E": the system's decimal separator is also the decimal key
  rt::Value oBttn;            // the drop-down arrow button, when there is a list
  rt::Value oListBox;         // the drop-down list
  rt::Value aItems;           // the list's item texts
  bool lListVisible = false;  // the list or the calendar shows
  bool lUseList = false;      // the field has a list (or a calendar) to drop down
  rt::Value oCal;             // the calendar pop-up, made on first use
  rt::Value aCalParams;       // the calendar pop-up's arguments; NIL: none
  bool lCal = false;          // the calendar pop-up has been made
  int nDatekey = controls::editkey::kF8;  // fills a date field with today's date
  int nIncrDays = 1;          // days "+" and "-" add and take in a date field
  bool lAutoClosed = false;   // the list or calendar closed itself: the focus went elsewhere
  bool lFromMse = false;      // the focus came from a click
  bool lAutoTab = false;      // a field typed full moves on
  std::weak_ptr<rt::Object> oParentDlg;  // the owning window (it holds its fields)
  rt::Value oPopMenu;         // the edit menu, from a right click until an item is chosen

  // The edit engine and the editing keys over it; null until startEngine.
  std::unique_ptr<subget> Get;
  std::unique_ptr<controls::FieldEditor> editor;

  // Makes the engine over dataLink and cPicture, gives it the focus (its
  // buffer becomes live), sets bufferLength to the buffer's length and makes
  // the editor. False, with nothing made, when dataLink is no block.
  bool startEngine(controls::FieldEditor::Kind kind);
  bool hasEngine() const { return Get != nullptr; }

  // The number reading of this field (cEuro, buffer length, system separator).
  controls::NumberReading reading() const;
  // The typed value of the text (currentVal). REQUIRES: hasEngine().
  rt::Value currentVal() const;

  // Hands nKey to the editor with the field's current settings; sounds a
  // tone for a refused paste and scrolls to the start after Home. The
  // caller acts on the rest of the outcome. REQUIRES: hasEngine().
  controls::FieldEditor::Outcome editKey(int nKey);
  // Puts cBuffer into the edit. A masked edit gets Chr(0) for the trailing
  // blanks, so that it shows a mark only for each typed character.
  void SetEditBuffer(const std::string& cBuffer);
  // Brings the edit in step with the engine: its text when it differs, the
  // `changed` flag (buffer against cOriginal) and the editor's marking.
  void showEngine();
  // The edit's marking as the editor keeps it.
  controls::Marking queryMarking() const;

  // Where the caret goes as the focus comes to the field (the focus step of
  // every kind of field). Back with its window (another window was active,
  // a box showed over it), the field goes on where it was: its caret and
  // marking as they were, shown again; false. Else the caret goes to the
  // start unless a click brought the focus, a number or a text under "@K"
  // is marked whole, and the next key typed may clear it; true.
  bool placeCaretOnFocus();

  // Input handled for the field by one of its parts (its calendar pop-up took
  // a key). A data-entry field restarts its window's inactivity timer.
  virtual void noteActivity() {}

  // The arrow button first, then the edit; the edit only when the button
  // agreed. The result of the last call: true when it took effect.
  bool disable();
  bool enable();

  // Prepares the edit menu (kpPopGetMenu): Undo, Cut, Copy, Paste, Delete and
  // Select All, enabled by the field's state. Cut and Copy stay disabled in a
  // masked field. Made on the first call, kept until an item is chosen.
  void kpPopGetMenu();
  // Pops the edit menu up at `pos` (the field's pixels) over this field.
  void popEditMenu(const rt::Value& pos);
  // An item was chosen (kpPopGetSelect): its key goes to keyboard(), and the
  // menu goes.
  void kpPopGetSelect(int nItem);

  // destroy() (the runtime edit's) also destroys the arrow button, list box,
  // calendar and edit menu that exist, and clears the shared state.

 protected:
  // Makes the arrow button again when it was destroyed or never created.
  void recreateButton();
  // Marks characters 1 to end-1 in the editor and the edit.
  void markWholeText(int end);

  // The tip area: one pixel inside the edges, short of the drop-down
  // button's strip; only a visible field holds the mouse for its tip.
  TipRules rules() const override;
  void released() override;

 private:
  // cBuffer as the edit holds it (trailing blanks as Chr(0) when masked).
  std::string shownText(const std::string& cBuffer) const;
};

using kpcGetUtilPtr = std::shared_ptr<kpcGetUtil>;
