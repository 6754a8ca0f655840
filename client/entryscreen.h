#pragma once
// The record windows' common frame: a data-entry window of 60 columns with a
// heading, the insert-mode indicator, three status panels on its last row,
// the view and edit button strips and a column of labelled fields over the
// current work area, whose keys go to the window's key handler (DEkeys).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/entrykeys.h"
#include "library/controls/dataentryget.h"
#include "runtime/core/value.h"

namespace client {

struct EntryFieldSpec {
  double row = 0;
  std::string label;     // right-aligned in 7 columns at labelCol
  double labelCol = 2;
  double fieldCol = 9;
  double chars = 0;      // characters the field is sized for
  std::string help;      // its tooltip, and status panel 2 while it has the focus
  rt::Value link;        // get/set block of the value
  std::string picture;
  rt::Value valid, when;  // (field, key) blocks, NIL for none
  std::vector<std::string> pickList;  // its drop-down list's items; none when empty
  bool listSearch = false;            // typing in the open list searches it
};

struct EntryScreenSpec {
  double rows = 0;
  std::string title, heading;
  double insRow = 0;         // row of the INS/OVR indicator
  bool indexButton = false;  // "~Index" in the view strip
  // The fields, top to bottom, made once the window exists (their blocks may read it).
  std::function<std::vector<EntryFieldSpec>(const std::weak_ptr<kpcDEwin>& win)> fields;
};

struct EntryScreen {
  kpcDEwinPtr win;
  std::shared_ptr<EntryKeys> keys;
  std::vector<kpcDEgetPtr> fields;  // in the order of the spec
};

// The start of a record window's thread: `note` and the thread's number go
// to the user log, the shared tables are opened, CLIENTS is current.
void OpenEntryTables(const std::string& note);

// Builds the window over the current work area, shows it in "view" mode on
// the current record and gives it the focus.
EntryScreen BuildEntryScreen(const EntryScreenSpec& spec, EntryVariant variant);

// The window's loop until its close event or the program's end; an edit still open is cancelled;
// then every work area of this thread is closed and the window destroyed.
void RunEntryScreen(EntryScreen& screen);

}  // namespace client
