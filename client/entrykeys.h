#pragma once
// DEkeys: the key handler of the record windows (clients, stock figures).
// It drives a data-entry window's three modes over the current work area:
// "view" steps through the records, deletes and picks from a table view;
// "add" and "edit" make the fields editable until PgDn saves or Esc cancels.
// It is the one place these windows append, write, lock and delete records;
// each save and each delete is committed as it is made.

#include <functional>
#include <optional>
#include <string>

#include "library/window/dataentrywindow.h"
#include "runtime/core/value.h"

namespace client {

// What differs between the windows.
struct EntryVariant {
  // The question asked before the current record is deleted.
  std::function<std::string()> deleteQuestion;
  // Runs with the record locked, before it is marked deleted; a reason
  // (shown to the user) keeps the record. None: nothing to do.
  std::function<std::optional<std::string>()> beforeDelete;
  bool indexChoice = false;  // "I" chooses the index order
  rt::Value tableColumns;    // the table view's column descriptions
  std::string tableTitle;    // the table view's title
  // Checks what is typed before a save; a reason (shown to the user) keeps
  // the window in its mode with nothing written. None: no check.
  std::function<std::optional<std::string>(kpcDEwin& win)> saveRefusal;
};

// One window's key handler: its variant and its open edit.
class EntryKeys {
 public:
  explicit EntryKeys(EntryVariant variant) : variant_(std::move(variant)) {}
  ~EntryKeys();
  EntryKeys(const EntryKeys&) = delete;
  EntryKeys& operator=(const EntryKeys&) = delete;

  // Handles nKey for the window oDlg, whose work area is the current one.
  // Returns NIL for the key 589941 (ignored) and true for every other key.
  rt::Value DEkeys(const rt::Value& nKey, const kpcDEwinPtr& oDlg);

 private:
  // "view" mode: the mode to switch to ("add", "edit"), or "" to stay.
  std::string viewKey(int key, kpcDEwin& win);
  // "add"/"edit" mode: true when the edit ended (saved or cancelled).
  bool editKey(int key, kpcDEwin& win);
  bool save(kpcDEwin& win);
  void deleteRecord();
  void enterEdit(const std::string& mode, const kpcDEwinPtr& win);
  void leaveEdit(kpcDEwin& win);
  void refreshView(const kpcDEwinPtr& win);

  EntryVariant variant_;
  int openEdit_ = 0;  // the program's end asks about this edit while it is open
};

// A read-only column of the table view: the field, its heading, its width
// in characters.
rt::Value TableViewColumn(const char* field, const char* heading, int width);

// The status panel text "Record n/m" of the current work area.
std::string RecordPanelText();

// True when a record of the current work area other than `ownRecord` (the
// record being edited, or any for an add) holds `value` in `field`, both
// compared without surrounding blanks; records hidden by SET DELETED do not
// count. The record pointer is where it was afterwards.
bool HeldByAnotherRecord(const char* field, const std::string& value, long ownRecord);

}  // namespace client
