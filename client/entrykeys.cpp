/*
 * Turns keys into work on the records of the current work area and on the window that shows them.
 * DEkeys goes by the window's cMode: in "view" viewKey acts and may name a new mode, which
 * enterEdit sets up; in the other modes editKey saves or cancels, and leaveEdit brings the window
 * back to "view". These steps share the record pointer, the record lock and cMode, so a record is
 * locked or appended before the fields are stored and unlocked after it.
 */
#include "client/entrykeys.h"

#include <algorithm>

#include "client/entryprompts.h"
#include "library/controls/dataentryget.h"
#include "library/controls/librarydefaults.h"
#include "library/controls/resay.h"
#include "library/controls/statusbar.h"
#include "library/data/sharedtables.h"
#include "library/util/numbers.h"
#include "library/window/openedits.h"
#include "runtime/core/array.h"
#include "runtime/core/codeblock.h"
#include "runtime/core/sets.h"
#include "runtime/core/text.h"
#include "runtime/gui/bridge/application.h"
#include "runtime/gui/bridge/events.h"
#include "runtime/gui/bridge/keys.h"
#include "runtime/gui/colors.h"
#include "runtime/table/tablefunctions.h"

namespace client {
namespace {

using rt::Value;
namespace key = rt::gui::key;

constexpr int kIgnoredKey = 589941;
constexpr long long kNavy = 25165824;
constexpr int kTableRows = 15, kTableCols = 55;

// Entries that are no kpcDEget are skipped and a value that is no array gives an empty list, so
// callers loop without a test.
std::vector<kpcDEgetPtr> Fields(const Value& list) {
  std::vector<kpcDEgetPtr> fields;
  if (list.isArray())
    for (const Value& v : list.array()->items)
      if (auto f = v.as<kpcDEget>()) fields.push_back(f);
  return fields;
}

// The letter must be given in upper case: 'A' is 65, and 65 + 32 = 97 is 'a'.
bool Is(int key, char letter) { return key == letter || key == letter + 32; }

void ShowPanel(const Value& panel, const std::string& text) {
  if (auto bar = panel.as<kpcStatBar>()) bar->setCaption(Value(text));
}

// Rewrites a panel's text in new colours and font (kpReSay on its text).
void RestylePanel(const Value& panel, const std::string& text, long long foreground, const char* font) {
  auto bar = panel.as<kpcStatBar>();
  if (!bar || !bar->oTxt) return;
  const Value colours(rt::NewArray({Value(foreground), kpSetColor().array()->get(2)}));
  kpReSay(Value(bar->oTxt), Value(text), colours, Value(font));
}

// Shows the strips of aBttns whose mode is not `hidden`, hides the others.
void ShowStrips(const kpcDEwin& win, const std::string& hidden) {
  if (!win.aBttns.isArray()) return;
  for (const Value& pair : win.aBttns.array()->items) {
    auto strip = pair.array()->get(1).as<rt::gui::Window>();
    if (!strip) continue;
    // The name passed is that of the mode being left: enterEdit passes "view", which hides the
    // view strip and shows the edit strip.
    if (pair.array()->get(2).textOr("") == hidden)
      strip->hide();
    else
      strip->show();
  }
}

// Every field of the list editable or not, in its colours, re-reading the record.
void SetEditable(const Value& list, bool editable) {
  for (const kpcDEgetPtr& f : Fields(list)) {
    f->editable = editable;
    f->configure();
    f->setData();
    // Taken after setData, so that the original text is that of the record as just read, not of an
    // earlier one.
    if (editable && f->editor) f->editor->cOriginal = f->Get->buffer();
  }
}

}  // namespace

Value TableViewColumn(const char* field, const char* heading, int width) {
  return Value(rt::NewArray({Value(field), Value(heading), Value(false), Value(""), Value(), Value(), Value(width)}));
}

std::string RecordPanelText() {
  return "Record " + kpStrnum(Value(rt::RecNo())) + "/" + kpStrnum(Value(rt::LastRec()));
}

bool HeldByAnotherRecord(const char* field, const std::string& value, long ownRecord) {
  const std::string wanted = rt::AllTrim(value);
  // The scan below moves the record pointer, so its place is kept and put back whatever the
  // outcome.
  const long before = rt::RecNo();
  const int pos = rt::FieldPos(field);
  bool held = false;
  for (rt::DbGoTop(); !rt::Eof() && !held; rt::DbSkip(1))
    held = rt::RecNo() != ownRecord && rt::AllTrim(rt::FieldGet(pos).textOr("")) == wanted;
  // Leaving out the record's own number lets an edit keep its value unchanged. A blank value
  // matches any other record whose field is blank.
  rt::DbGoto(before);
  return held;
}

EntryKeys::~EntryKeys() {
  // Still registered only when the handler goes in the middle of an edit; 0 stands for no open
  // edit.
  if (openEdit_) window::UnregisterOpenEdit(openEdit_);
}

Value EntryKeys::DEkeys(const Value& nKey, const kpcDEwinPtr& oDlg) {
  const int k = rt::gui::WholeKey(nKey);
  if (k == kIgnoredKey) return {};
  if (!oDlg) return Value(true);
  if (oDlg->cMode == "view") {
    const std::string mode = viewKey(k, *oDlg);
    // No mode means the window stays in "view". The key may have moved the pointer or deleted a
    // record, so the fields and panels are read again here and viewKey need not do it.
    if (mode.empty())
      refreshView(oDlg);
    else
      enterEdit(mode, oDlg);
  } else if (editKey(k, *oDlg)) {
    leaveEdit(*oDlg);
  }
  return Value(true);
}

std::string EntryKeys::viewKey(int k, kpcDEwin& win) {
  const EntryPrompts prompts = CurrentEntryPrompts();
  // A key that kpNavKeys takes is finished with; DEkeys then shows the record it led to.
  if (win.kpNavKeys(k)) return "";
  if (k == key::kEsc) {
    win.post(rt::gui::event::kClose);
  } else if (k == key::kIns) {
    // Writes the opposite of the present setting, then runs the window's block so that its INS/OVR
    // text follows.
    rt::Set(rt::set::kInsert, Value(!rt::Set(rt::set::kInsert).logicalOr(false)));
    if (win.bInsKey.isBlock()) rt::Eval(win.bInsKey);
  } else if (Is(k, 'A')) {
    // Kept for Esc: editKey goes back to this record when the add is cancelled.
    win.nCurRec = Value(rt::RecNo());
    rt::DbGoBottom();
    // One step past the last record the fields read as blank. The table gets its new record only
    // in save, so a cancelled add leaves none behind.
    rt::DbSkip(1);
    return "add";
  } else if (Is(k, 'D')) {
    deleteRecord();
  } else if (Is(k, 'E')) {
    // Nothing typed at the end-of-table position could be stored.
    if (rt::Eof()) return "";
    // The lock taken here is held for the whole edit, until leaveEdit unlocks. When it is refused,
    // the message is shown and the window stays in "view".
    if (rt::RLock()) return "edit";
    prompts.message("Can't lock record");
  } else if (Is(k, 'I') && variant_.indexChoice) {
    // Esc gives 0 and leaves the order as it is; "STOCK" gives 1 and sets order 1.
    if (int n = prompts.choose({"STOCK"}, "  Index Orders")) rt::DbSetOrder(n);
  } else if (Is(k, 'T')) {
    TabViewArgs args;
    args.aFlds = variant_.tableColumns;
    args.nRows = kTableRows;
    args.nCols = kTableCols;
    args.cTitle = Value(variant_.tableTitle);
    args.cCompname = Value("9.Arial");
    args.lHscroll = Value(true);
    prompts.tableView(args);
  }
  return "";
}

void EntryKeys::deleteRecord() {
  // The end-of-table position (and so an empty table) holds no record to delete.
  if (rt::Eof() || rt::LastRec() == 0) return;
  const EntryPrompts prompts = CurrentEntryPrompts();
  // The second option, "Yes", is number 2; "No" (1) and Esc (0) both keep the record.
  if (prompts.notify({variant_.deleteQuestion()}, {"No", "Yes"}) != 2) return;
  RecLock();
  if (variant_.beforeDelete) {
    if (auto refusal = variant_.beforeDelete()) {
      // Unlocked before the message, so that the record is not held from other users while the box
      // waits for an answer.
      rt::DbUnlock();
      prompts.message(*refusal);
      return;
    }
  }
  rt::DbDelete();
  rt::DbCommit();  // deleted for good when the window says so, whatever ends the program next
  // Moves on to the next record, or back by one when the deleted record was the last.
  rt::DbSkip(1);
  if (rt::Eof()) rt::DbSkip(-1);
}

bool EntryKeys::editKey(int k, kpcDEwin& win) {
  auto active = win.oActvGet.as<kpcDEget>();
  // A timeout is handled as Esc from here on, so it never saves; an open pick list is sent an Esc
  // of its own first.
  if (k == key::pseudo::kTimeOut) {
    if (active && active->lListVisible) active->keyboard(Value(key::kEsc));
    k = key::kEsc;
  }
  if (!active) return false;
  // While the pick list is open, keys such as Esc and PgDn belong to it and must not end the edit.
  if (active->lListVisible) {
    active->keyboard(Value(k));
    return false;
  }
  if (k == key::kEsc) {
    win.setTimer(Value(false));
    // The pointer goes back before SetEditable re-reads the fields, so they show the stored record
    // in place of what was typed.
    if (win.cMode == "add") rt::DbGoto(long(win.nCurRec.numOr(0)));
    SetEditable(win.aActiveGets, false);
    return true;
  }
  if (k == key::kPgDn) return save(win);
  return false;
}

bool EntryKeys::save(kpcDEwin& win) {
  win.setTimer(Value(false));
  const EntryPrompts prompts = CurrentEntryPrompts();
  // Checked before DbAppend, so that a refused entry leaves no blank record in the table.
  std::optional<std::string> refusal = variant_.saveRefusal ? variant_.saveRefusal(win) : std::nullopt;
  if (!refusal && win.cMode == "add" && (!rt::DbAppend() || rt::NetErr()))
    refusal = "The new record could not be added: another user holds the table. Please try again.";
  if (refusal) {
    prompts.message(*refusal);
    // The edit goes on with what was typed: mode and fields stay as they are, and the active field
    // gets the focus back.
    win.setTimer();
    if (auto active = win.oActvGet.as<kpcDEget>()) rt::SetAppFocus(Value(active));
    return false;
  }
  // On an add the pointer already stands on the record just appended, so the same loop serves both
  // modes.
  for (const kpcDEgetPtr& f : Fields(win.aActiveGets)) f->getData();
  // Saved is on the disk: a kill or a power cut before the window closes
  // keeps the record, and its count in the header of an exclusive table.
  rt::DbCommit();
  SetEditable(win.aActiveGets, false);
  return true;
}

void EntryKeys::enterEdit(const std::string& mode, const kpcDEwinPtr& win) {
  // Comes first, because SetEditable and the list of watched fields below both work on
  // aActiveGets.
  win->aActiveGets = win->kpGetLoop(win->aAllGets);
  win->cMode = mode;
  RestylePanel(win->oSbar1, mode == "add" ? "  Adding New Record" : "  Editing Record", rt::gui::color::kRed,
               "10.MS Sans Serif Bold");
  if (mode == "add") ShowPanel(win->oSbar3, " ");
  ShowStrips(*win, "view");
  SetEditable(win->aActiveGets, true);
  const std::vector<kpcDEgetPtr> fields = Fields(win->aActiveGets);
  // The registered functions hold the window and its fields weakly, so that an open edit does not
  // keep them alive.
  std::weak_ptr<kpcDEwin> weak = win;
  std::vector<std::weak_ptr<kpcDEget>> watched(fields.begin(), fields.end());
  openEdit_ = window::RegisterOpenEdit(
      {rt::AllTrim(win->title),
       [weak](bool keep) {
         // Posts the key the user would press, so saving or cancelling takes the usual path
         // through editKey, and saveRefusal can still keep the edit open.
         if (auto w = weak.lock()) w->post(rt::gui::event::kKeyboard, Value(keep ? key::kPgDn : key::kEsc));
       },
       [watched] {
         // A field that no longer exists counts as unchanged.
         return std::any_of(watched.begin(), watched.end(), [](const std::weak_ptr<kpcDEget>& weakField) {
           auto field = weakField.lock();
           return field && field->changed();
         });
       }});
  if (!fields.empty()) fields.front()->ReceiveFocus(key::kEnter);
}

void EntryKeys::leaveEdit(kpcDEwin& win) {
  rt::DbUnlock();
  ShowStrips(win, "edit");
  // Set before SetAppFocus below: in any other mode the window's focus block (BuildEntryScreen)
  // may hand the focus back to the active field.
  win.cMode = "view";
  auto active = win.oActvGet.as<kpcDEget>();
  if (active && active->aHelpmsg.isArray()) active->clrHelp();
  win.oActvGet = Value();
  RestylePanel(win.oSbar1, " ", kNavy, "9.MS Sans Serif");
  ShowPanel(win.oSbar3, RecordPanelText());
  if (openEdit_) window::UnregisterOpenEdit(openEdit_);
  // Back to 0, so that the destructor does not unregister the same edit again.
  openEdit_ = 0;
  rt::SetAppFocus(win.self());
}

void EntryKeys::refreshView(const kpcDEwinPtr& win) {
  for (const kpcDEgetPtr& f : Fields(win->aAllGets)) f->setData();
  ShowPanel(win->oSbar2, "Index order: " + rt::IndexKey());
  ShowPanel(win->oSbar3, RecordPanelText());
  rt::SetAppFocus(Value(win));
}

}  // namespace client
