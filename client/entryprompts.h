#pragma once
// What the record windows ask and tell the user, through the library's
// popups; tests put in their own. Safe from any thread.

#include <functional>
#include <string>
#include <vector>

#include "library/grid/tabview.h"

namespace client {

struct EntryPrompts {
  // Notify: `lines` over the option buttons `options` (none: one button to
  // go on); the chosen option's number, 0 for Esc.
  std::function<int(const std::vector<std::string>& lines, const std::vector<std::string>& options)> notify;
  // kpMsg: `text` with an OK button.
  std::function<void(const std::string& text)> message;
  // kpAChoose: one of `items` under `title`; its number, 0 for Esc or Cancel.
  std::function<int(const std::vector<std::string>& items, const std::string& title)> choose;
  // kpTabView over the current work area; true when a record was chosen.
  std::function<bool(const TabViewArgs& args)> tableView;
};

// The prompts in force.
EntryPrompts CurrentEntryPrompts();
// Puts `prompts` in force and returns the ones before.
EntryPrompts SetEntryPrompts(EntryPrompts prompts);

}  // namespace client
